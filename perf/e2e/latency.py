"""Pairs each frame's last-byte write time with the moment it was shown, for latency.sh.

The viewer's probe numbers its conversions; the four conversions of the start-up picture come
before the first received frame, so conversion N shows frame N - 5 (0-based). A frame counts as
presented at the first present of its conversion or of a later one. ffmpeg's k-th decoded frame
on its pipe is the k-th frame written. The first 10 frames (start-up) are left out.
"""
import bisect
import sys

WARMUP = 10


def read_numbers(path):
    with open(path) as f:
        return [int(line.split()[0]) for line in f if line.strip()]


def percentile(values, p):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    index = min(len(ordered) - 1, max(0, int(round(p / 100.0 * (len(ordered) - 1)))))
    return ordered[index]


def summary(name, latencies_ns, written, shown):
    ms = [v / 1e6 for v in latencies_ns]
    print(f"{name} frames_written={written} frames_shown={shown} samples={len(ms)} "
          f"p50_ms={percentile(ms, 50):.2f} p90_ms={percentile(ms, 90):.2f} p99_ms={percentile(ms, 99):.2f} max_ms={max(ms) if ms else float('nan'):.2f}")


# The stages of a frame's way, from the probe's stamps: (name, from, to); "written" is the
# head's write of the frame's last trailer byte.
STAGES = (
    ("reading the rest of the frame and its trailer", "written", "decoding"),
    ("decoding and converting", "decoding", "decoded"),
    ("waiting for the lock", "decoded", "locked"),
    ("texture upload", "locked", "current"),
    ("until presented", "current", "presented"),
)


def read_probe(path):
    """The probe's stamps by kind and conversion, its presents, and its passes (begin, end)."""
    stamps, presented, passes = {}, [], []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) != 4 or parts[0] != "latency-probe":
                continue
            kind, a, b = parts[1], int(parts[2]), int(parts[3])
            if kind == "presented":
                presented.append((a, b))
            elif kind == "pass":
                passes.append((a, b))
            else:
                stamps.setdefault(kind, {})[a] = b
    return stamps, presented, passes


def viewer(out, run="lat_viewer", label="viewer"):
    writes = read_numbers(f"{out}/{run}.write")
    stamps, presented, pass_spans = read_probe(f"{out}/{run}.probe")
    passes = [b - a for a, b in pass_spans]
    current = stamps.get("current", {})
    first_frame = 5
    to_current, to_present = [], []
    stages = {name: [] for name, _, _ in STAGES}
    j = 0
    for k, written in enumerate(writes):
        n = k + first_frame
        while j < len(presented) and presented[j][0] < n:
            j += 1
        if k < WARMUP or n not in current or j >= len(presented):
            continue
        to_current.append(current[n] - written)
        to_present.append(presented[j][1] - written)
        times = {"written": written, "presented": presented[j][1]}
        times.update({kind: by_n[n] for kind, by_n in stamps.items() if n in by_n})
        for name, start, end in STAGES:
            if start in times and end in times:
                stages[name].append(times[end] - times[start])
    shown = sum(1 for n in current if n >= first_frame)
    summary(f"{label}_current", to_current, len(writes), shown)
    summary(f"{label}_presented", to_present, len(writes), shown)
    for name, values in stages.items():
        if values:
            ms = [v / 1e6 for v in values]
            print(f"{label}_stage name={name.replace(' ', '_')} samples={len(ms)} "
                  f"p50_ms={percentile(ms, 50):.2f} p90_ms={percentile(ms, 90):.2f} p99_ms={percentile(ms, 99):.2f}")
    if passes:
        ms = [v / 1e6 for v in passes]
        print(f"{label}_pass samples={len(ms)} p50_ms={percentile(ms, 50):.2f} p90_ms={percentile(ms, 90):.2f} p99_ms={percentile(ms, 99):.2f}")


def flood(out):
    """Per received frame under the flood: from one conversion's texture to the next one's."""
    try:
        stamps, _, pass_spans = read_probe(f"{out}/lat_flood.probe")
    except OSError:
        return
    current = stamps.get("current", {})
    starts = sorted(a for a, _ in pass_spans)
    # The worker's own stages are the latency's, from taking up the frame to its slot current.
    worker_stages = [stage for stage in STAGES if stage[1] in ("decoding", "decoded", "locked")]
    parts = {"reading the next frame": [], **{name: [] for name, _, _ in worker_stages},
             "whole cycle": [], "passes begun": []}
    for n in sorted(current):
        m = n + 1
        if n < 5 + WARMUP or m not in current or any(m not in stamps.get(k, {}) for k in ("decoding", "decoded", "locked")):
            continue
        times = {kind: by_n[m] for kind, by_n in stamps.items()}
        parts["reading the next frame"].append(times["decoding"] - current[n])
        for name, start, end in worker_stages:
            parts[name].append(times[end] - times[start])
        parts["whole cycle"].append(current[m] - current[n])
        parts["passes begun"].append(bisect.bisect(starts, current[m]) - bisect.bisect(starts, current[n]))
    for name, values in parts.items():
        if not values:
            continue
        if name == "passes begun":
            print(f"flood_stage name={name.replace(' ', '_')} samples={len(values)} "
                  f"p50={percentile(values, 50)} mean={sum(values) / len(values):.2f}")
        else:
            ms = [v / 1e6 for v in values]
            print(f"flood_stage name={name.replace(' ', '_')} samples={len(ms)} "
                  f"p50={percentile(ms, 50):.2f} mean={sum(ms) / len(ms):.2f}")


def ffmpeg(out):
    writes = read_numbers(f"{out}/lat_ffmpeg.write")
    outs = read_numbers(f"{out}/lat_ffmpeg.out")
    lat = [outs[k] - writes[k] for k in range(WARMUP, min(len(writes), len(outs)))]
    summary("ffmpeg_pipe", lat, len(writes), len(outs))


def screen(out, run, label):
    """From each frame's last-byte write to its picture on the X server's screen (perf_xpresent).

    Frame k carries the grey 16 + 4 (k mod n) in its band, n being the distinct greys the run
    showed; it counts as on screen at the first change to its grey from a little before its
    write on (a player may show it before its trailer is written).
    """
    writes = read_numbers(f"{out}/{run}.write")
    events = []
    with open(f"{out}/{run}.screen") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 2 and parts[0].isdigit():
                events.append((int(parts[0]), round((int(parts[1]) - 16) / 4)))
    distinct = max((index for _, index in events), default=0) + 1
    lat, j, found = [], 0, 0
    for k, written in enumerate(writes):
        wanted = k % distinct
        i = j
        while i < len(events) and (events[i][0] < written - 30_000_000 or events[i][1] != wanted):
            if events[i][0] > written + 1_000_000_000:
                break
            i += 1
        if i < len(events) and events[i][1] == wanted and events[i][0] <= written + 1_000_000_000:
            j = i + 1
            found += 1
            if k >= WARMUP:
                lat.append(events[i][0] - written)
    summary(label, lat, len(writes), found)


if __name__ == "__main__":
    # latency.py --screen OUT RUN LABEL: a reader timed on the X server's screen (paced.sh).
    if sys.argv[1] == "--screen":
        screen(sys.argv[2], sys.argv[3], sys.argv[4])
        sys.exit(0)
    # latency.py OUT RUN LABEL [RUN LABEL ...]: only the viewer runs named (paced.sh).
    if len(sys.argv) > 2:
        for run, label in zip(sys.argv[2::2], sys.argv[3::2]):
            viewer(sys.argv[1], run, label)
        sys.exit(0)
    viewer(sys.argv[1])
    flood(sys.argv[1])
    ffmpeg(sys.argv[1])
