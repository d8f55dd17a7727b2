#pragma once

#include <string>

// The page served at /: the live picture, the distance in large figures, the frame rate, the
// counts, the link's state and a chart of the last 10 s of distances. The picture is the
// newest frame, fetched as each frame is announced by the events, so that the distance beside
// it is its own. Everything is in the one
// page, with no outside assets, so it works offline. A ?token= in the page's address is passed
// on to the stream, the events and the status. `recent`, a JSON array of the records of the
// last 10 s (RecentRecords::json), fills the chart at once when the page opens. Freeze holds the
// picture and its distance while the rest goes on, as the window's Space does; Snapshot
// downloads the frame on show, named as the window's S names it. `csv`: the page links the
// run's CSV (/run.csv).
std::string viewerPage(const std::string& recent = "[]", bool csv = false);
