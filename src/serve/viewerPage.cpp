/*
 * Holds the whole page as one constant text and fills two places in it for each request: whether
 * the CSV link is shown, and the records the chart starts with. In the browser, each event from
 * the server triggers a fetch of the newest picture and adds a point to the chart, while the
 * counts and the link's state come from a separate poll. That poll sets its next timer only after
 * the last answer or failure, so its requests never overlap.
 */
#include "serve/viewerPage.h"

namespace {
// Each mark is a script comment followed by a valid default, so the text is working script even
// before it is filled in. The marks must match the page's text character by character: if one is
// not found, replace gets npos as its position and throws std::out_of_range.
const char* const recentMark = "/*recent*/[]";
const char* const csvMark = "/*csv*/false";

// In the script, showNewest runs one fetch at a time; frames announced meanwhile only set `again`,
// so three events during one fetch lead to one more fetch, not three. `frozen` is tested before
// the fetch and again once the bytes are there, so a late answer cannot replace a held picture.
// The shown picture's object URL is revoked only after its successor is set, because Snapshot
// downloads from that URL.
const std::string& pageText() {
    // The chart spans 10 s over 480 pixels: a point 2.5 s older than the newest is drawn at x =
    // 360. The range of distances counts as at least 1 mm, so equal distances do not divide by
    // zero. The frame rate is the difference of frame numbers over the time between them: from
    // frame 100 at 5.0 s to frame 125 at 6.0 s gives 25.0, even if some events between were
    // missed.
    static const std::string page = R"page(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Profilometer head</title>
<style>
  body { margin: 0; font-family: sans-serif; background: #fff; color: #000; }
  main { display: flex; flex-wrap: wrap; gap: 16px; padding: 16px; }
  /* A dark mat and an edge: a frame's own white or black bars stay visible on the page. */
  #picture { width: 640px; max-width: 100%; background: #222; image-rendering: auto;
    padding: 6px; border: 1px solid #000; box-shadow: 0 1px 6px #0008; box-sizing: border-box; }
  aside { display: flex; flex-direction: column; gap: 12px; min-width: 320px; }
  #distance { font-size: 96px; font-weight: bold; line-height: 1; }
  #facts { font-size: 20px; line-height: 1.5; }
  #chart { border: 1px solid #888; }
  #controls { display: flex; gap: 8px; align-items: center; font-size: 18px; }
  #controls button { font-size: 18px; padding: 4px 14px; }
</style>
</head>
<body>
<main>
  <img id="picture" alt="the live picture">
  <aside>
    <div id="distance">-- mm</div>
    <div id="facts">
      <div>Frame rate: <span id="fps">--</span> fps</div>
      <div>Received <span id="received">0</span>, saved <span id="saved">0</span>,
        dropped <span id="dropped">0</span></div>
      <div>Link: <span id="link">--</span></div>
    </div>
    <canvas id="chart" width="480" height="200"></canvas>
    <div id="controls">
      <button id="freeze" type="button" aria-pressed="false">Freeze</button>
      <button id="snapshot" type="button">Snapshot</button>
      <a id="csv" hidden download>Download the CSV</a>
    </div>
  </aside>
</main>
<script>
"use strict";
// The page's own ?token= goes with every request it makes.
const query = location.search;
const $ = (id) => document.getElementById(id);
const picture = $("picture");

// The picture is the newest frame, fetched whenever a frame is announced and the last fetch is
// done, so that the distance shown is always that of the frame on show (its X-Distance-Mm).
let fetching = false, again = false, shown = null, shownDistance = null, frozen = false;
async function showNewest() {
  if (frozen) return;
  if (fetching) { again = true; return; }
  fetching = true;
  try {
    const answer = await fetch("frame.jpg" + query, { cache: "no-store" });
    // Freeze may be pressed while the frame is still arriving: it is looked at once it has.
    const blob = answer.ok ? await answer.blob() : null;
    if (blob && !frozen) {
      const url = URL.createObjectURL(blob);
      picture.src = url;
      if (shown) URL.revokeObjectURL(shown);
      shown = url;
      shownDistance = answer.headers.get("X-Distance-Mm");
      $("distance").textContent = shownDistance + " mm";
    }
  } catch (e) {
    // The viewer is gone for the moment; the next announced frame tries again.
  }
  fetching = false;
  if (again) { again = false; showNewest(); }
}
showNewest();

// Freeze: the picture and its distance stay; the counts, the chart and the frame rate go on.
// Pressed again, the newest frame is shown at once.
$("freeze").onclick = () => {
  frozen = !frozen;
  $("freeze").textContent = frozen ? "Live" : "Freeze";
  $("freeze").setAttribute("aria-pressed", String(frozen));
  if (!frozen) showNewest();
};

// Snapshot: the frame on show, its bytes as received, named as the window names its snapshots
// (snapshot_DATE_TIME.ms_DISTANCE_mm.jpg, in the browser's local time).
$("snapshot").onclick = () => {
  if (!shown) return;
  const now = new Date(), two = (n) => String(n).padStart(2, "0");
  const stamp = now.getFullYear() + "-" + two(now.getMonth() + 1) + "-" + two(now.getDate()) + "_" +
    two(now.getHours()) + "-" + two(now.getMinutes()) + "-" + two(now.getSeconds()) + "." +
    String(now.getMilliseconds()).padStart(3, "0");
  const link = document.createElement("a");
  link.href = shown;
  link.download = "snapshot_" + stamp + "_" + shownDistance + "_mm.jpg";
  link.click();
};

if (/*csv*/false) {
  $("csv").href = "run.csv" + query;
  $("csv").hidden = false;
}

// The last 10 s of frames: [seconds since start, frame number, distance]; at first those the
// viewer sent along with the page.
let recent = /*recent*/[].map((r) => [r.seconds, r.frame, r.distance_mm]);

function drawChart() {
  const canvas = $("chart"), g = canvas.getContext("2d");
  g.fillStyle = "#fff"; g.fillRect(0, 0, canvas.width, canvas.height);
  if (recent.length === 0) return;
  const now = recent[recent.length - 1][0];
  const values = recent.map((r) => r[2]);
  const low = Math.min(...values), high = Math.max(...values), span = Math.max(high - low, 1);
  g.strokeStyle = "#06c"; g.lineWidth = 2; g.beginPath();
  recent.forEach(([t, , d], i) => {
    const x = canvas.width * (1 - (now - t) / 10), y = 20 + (canvas.height - 40) * (1 - (d - low) / span);
    if (i === 0) g.moveTo(x, y); else g.lineTo(x, y);
  });
  g.stroke();
  g.fillStyle = "#000"; g.font = "14px sans-serif";
  g.fillText("max " + high + " mm", 6, 16); g.fillText("min " + low + " mm", 6, canvas.height - 6);
  g.fillText("last 10 s", canvas.width - 70, 16);
}
drawChart();

const events = new EventSource("events" + query);
events.onmessage = (message) => {
  const row = JSON.parse(message.data);
  showNewest();
  // The newest frame may have come with the page already.
  if (recent.length > 0 && row.frame <= recent[recent.length - 1][1]) return;
  recent.push([row.seconds, row.frame, row.distance_mm]);
  recent = recent.filter((r) => row.seconds - r[0] <= 10);
  const second = recent.filter((r) => row.seconds - r[0] <= 1);
  const first = second[0];
  if (first && row.seconds > first[0]) $("fps").textContent = ((row.frame - first[1]) / (row.seconds - first[0])).toFixed(1);
  drawChart();
};

async function pollStatus() {
  try {
    const status = await (await fetch("status" + query, { cache: "no-store" })).json();
    $("received").textContent = status.received;
    $("saved").textContent = status.saved;
    $("dropped").textContent = status.dropped;
    $("link").textContent = status.link;
  } catch (e) {
    $("link").textContent = "viewer not reachable";
  }
  setTimeout(pollStatus, 1000);
}
pollStatus();
</script>
</body>
</html>
)page";
    // The text is built once, at the first call, and shared by reference, so it must stay
    // unchanged; viewerPage edits a copy.
    return page;
}
}  // namespace

std::string viewerPage(const std::string& recent, bool csv) {
    std::string page = pageText();
    // Both marks are looked up before any data is in the page, so nothing in the records can be
    // taken for a mark.
    page.replace(page.find(csvMark), std::string(csvMark).size(), csv ? "true" : "false");
    // Inside a script: no "</script>" may come from the data, so '<' is written as an escape.
    std::string safe;
    for (char c : recent) {
        safe += c == '<' ? std::string("\\u003c") : std::string(1, c);
    }
    // The records must be a complete JSON array, since the script calls map on it directly; "[]"
    // gives an empty chart that fills as events arrive.
    page.replace(page.find(recentMark), std::string(recentMark).size(), safe);
    return page;
}
