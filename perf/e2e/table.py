"""Prints the table of scripts/perf from the results folder it names."""
import json
import re
import sys

out = sys.argv[1]


def micro(name):
    """Median real time per iteration, in the benchmark's own unit, by benchmark name."""
    try:
        data = json.load(open(f"{out}/{name}.json"))
    except (OSError, ValueError):
        return {}
    rows = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median" and b.get("run_type") == "aggregate":
            continue
        key = b.get("run_name", b["name"]).replace("_median", "")
        rows[key] = b
    return rows


def fields(path):
    rows = {}
    try:
        for line in open(path):
            parts = line.split()
            if parts:
                rows[parts[0]] = dict(p.split("=", 1) for p in parts[1:] if "=" in p)
    except OSError:
        pass
    return rows


def fmt_time(b):
    return f"{b['real_time']:.3g} {b['time_unit']}"


print("| Benchmark | Figure |")
print("|---|---|")
for name in ("micro", "candidates", "window"):
    for key, b in micro(name).items():
        extra = []
        if "bytes_per_second" in b:
            extra.append(f"{b['bytes_per_second'] / 1e6:.1f} MB/s")
        if b.get("label"):
            extra.append(b["label"])
        tag = "" if name == "micro" else f" ({name})"
        print(f"| {key}{tag} | {fmt_time(b)}{' · ' + ', '.join(extra) if extra else ''} |")

tp = fields(f"{out}/throughput.txt")
print()
print("| Reader of the same pty stream | Frames | fps | CPU s/frame (main / other threads) | Peak RSS |")
print("|---|---|---|---|---|")
count = None
for name, label in (("viewer", "viewer (window on Xvfb)"), ("viewer_headless", "viewer without a display (receives, no decoding)"), ("ffmpeg_own", "ffmpeg -f mjpeg, own reads"),
                    ("ffmpeg_64", "ffmpeg -blocksize 64"), ("cat_large", "cat (ceiling, large reads)"),
                    ("dd_64", "dd bs=64 (ceiling, 64-byte reads)")):
    r = tp.get(name)
    if not r:
        continue
    seconds = float(r["seconds"])
    frames_out = r.get("frames_out") or ""
    count = count or int(frames_out or 0)
    n = count or 1
    fps = n / seconds
    r["fps"] = fps
    cpu = (float(r["cpu_main"]) + float(r["cpu_other"])) / n
    print(f"| {label} | {frames_out or '-'} | {fps:.0f} | {cpu * 1e3:.2f} ms ({float(r['cpu_main']) / n * 1e3:.2f} / "
          f"{float(r['cpu_other']) / n * 1e3:.2f}) | {int(r['peak_rss_kb']) / 1024:.0f} MiB |")
try:
    stamps = [int(x) for x in open(f"{out}/viewer.stamps") if x.strip()]
    if len(stamps) > 1:
        print(f"| viewer, from its distance lines | {len(stamps)} | "
              f"{(len(stamps) - 1) / ((stamps[-1] - stamps[0]) / 1e9):.0f} | | |")
except OSError:
    pass
if "viewer" in tp:
    v = tp["viewer"]["fps"]
    for name, label in (("ffmpeg_64", "viewer / ffmpeg -blocksize 64"), ("ffmpeg_own", "viewer / ffmpeg own reads"),
                        ("dd_64", "viewer / dd bs=64"), ("cat_large", "viewer / cat")):
        if name in tp:
            print(f"| {label} | | {v / tp[name]['fps']:.2f} | | |")

cpu = fields(f"{out}/cpu.txt")
if cpu:
    print()
    print("| 30 fps of 640x480 in a 1920x1080 window on Xvfb, % of a core | Streaming: reader + X server | Silent head: reader + X server |")
    print("|---|---|---|")
    total = {}
    for name, label in (("viewer", "viewer"), ("ffplay_software", "ffplay, SDL software renderer"),
                        ("ffplay_gl", "ffplay, its default GL renderer"), ("mpv_x11", "mpv, its X11 output")):
        r = cpu.get(name)
        if not r:
            continue
        busy = float(r["streaming_cpu"]) + float(r["streaming_x"])
        silent = float(r["silent_cpu"]) + float(r["silent_x"])
        total[name] = busy
        print(f"| {label} | {busy:.1f} ({r['streaming_cpu']} + {r['streaming_x']}) | "
              f"{silent:.1f} ({r['silent_cpu']} + {r['silent_x']}) |")
    for name, label in (("ffplay_software", "viewer / ffplay, same renderer (goal at most 0.35)"),
                        ("ffplay_gl", "viewer / ffplay, GL renderer")):
        if "viewer" in total and total.get(name):
            print(f"| {label} | {total['viewer'] / total[name]:.2f} | |")

lat = fields(f"{out}/latency.txt")
print()
print("| Latency at 30 fps, last trailer byte written to ... | Frames shown / written | p50 | p99 | max |")
print("|---|---|---|---|---|")
for name, label in (("viewer_current", "viewer: texture current"), ("viewer_presented", "viewer: presented"),
                    ("ffmpeg_pipe", "ffmpeg: decoded frame out on a pipe")):
    r = lat.get(name)
    if r:
        print(f"| {label} | {r['frames_shown']} / {r['frames_written']} | {r['p50_ms']} ms | {r['p99_ms']} ms | {r['max_ms']} ms |")

def rows_named(path, first_word):
    """Every line of PATH that starts with FIRST_WORD, as its key=value fields, in order."""
    try:
        return [dict(p.split("=", 1) for p in line.split()[1:] if "=" in p)
                for line in open(path) if line.split()[:1] == [first_word]]
    except OSError:
        return []


stage_rows = rows_named(f"{out}/latency.txt", "viewer_stage")
if stage_rows:
    print()
    print("| Where the viewer's latency goes (probe build, 30 fps) | Frames | p50 | p99 |")
    print("|---|---|---|---|")
    for r in stage_rows:
        print(f"| {r['name'].replace('_', ' ')} | {r['samples']} | {r['p50_ms']} ms | {r['p99_ms']} ms |")
    r = lat.get("viewer_pass")
    if r:
        print(f"| one render pass, lock held (every pass) | {r['samples']} passes | {r['p50_ms']} ms | {r['p99_ms']} ms |")

flood_rows = rows_named(f"{out}/latency.txt", "flood_stage")
if flood_rows:
    print()
    print("| Per frame under a flood (probe build), from one texture to the next | Frames | p50 | mean |")
    print("|---|---|---|---|")
    for r in flood_rows:
        unit = "" if r["name"] == "passes_begun" else " ms"
        print(f"| {r['name'].replace('_', ' ')} | {r['samples']} | {r['p50']}{unit} | {r['mean']}{unit} |")

ov = fields(f"{out}/overlay.txt")
rounds = sorted({int(k.rsplit("_", 1)[1]) for k in ov if k.startswith("overlay_cpu_plain_")})
if rounds:
    def median(values):
        ordered = sorted(values)
        return ordered[len(ordered) // 2] if len(ordered) % 2 else (ordered[len(ordered) // 2 - 1] + ordered[len(ordered) // 2]) / 2

    def cpu_per_second(r):
        return (float(r["cpu_main"]) + float(r["cpu_other"])) / float(r["seconds"])

    cpu = {v: [cpu_per_second(ov[f"overlay_cpu_{v}_{n}"]) for n in rounds if f"overlay_cpu_{v}_{n}" in ov]
           for v in ("plain", "osd")}
    ratios = [b / a for a, b in zip(cpu["plain"], cpu["osd"])]
    print()
    print(f"| Overlay at 30 fps (window on Xvfb), median of {len(rounds)} rounds | without | with --osd | with / without (each round) |")
    print("|---|---|---|---|")
    print(f"| CPU, all threads, per second of stream | {median(cpu['plain']) * 100:.1f} % | {median(cpu['osd']) * 100:.1f} % | "
          f"{median(ratios):.2f} ({', '.join(f'{r:.2f}' for r in ratios)}) |")
    for key, label in (("presented", "latency to present"), ("pass", "render pass, lock held")):
        for p in ("p50_ms", "p99_ms"):
            a = [float(ov[f"overlay_plain_{n}_{key}"][p]) for n in rounds if f"overlay_plain_{n}_{key}" in ov]
            b = [float(ov[f"overlay_osd_{n}_{key}"][p]) for n in rounds if f"overlay_osd_{n}_{key}" in ov]
            if a and b:
                deltas = [y - x for x, y in zip(a, b)]
                print(f"| {label}, {p[:3]} | {median(a):.2f} ms | {median(b):.2f} ms | {median(deltas):+.2f} ms "
                      f"({', '.join(f'{d:+.2f}' for d in deltas)}) |")

stops = fields(f"{out}/stop.txt")
if stops:
    print()
    print("| Asked to end in start-up (window on Xvfb) | Ended | p50 | max |")
    print("|---|---|---|---|")
    for name, label in (("close_trickling", "window closed, head trickling a byte every 20 ms"),
                        ("sigint_trickling", "Ctrl-C, head trickling a byte every 20 ms"),
                        ("close_silent", "window closed, head silent"), ("sigint_silent", "Ctrl-C, head silent")):
        r = stops.get(name)
        if r:
            print(f"| {label} | {r['ended']} of {r['runs']} | {r.get('p50_ms', '-')} ms | {r.get('max_ms', '-')} ms |")

print()
print("| Long run (in process, dummy driver) | RSS | descriptors | textures | open streams |")
print("|---|---|---|---|---|")
try:
    for line in open(f"{out}/long_run.txt"):
        m = re.match(r"long_run frames (\d+) rss_kb (\d+) fds (\d+) textures (\d+) open_streams (\d+) seconds ([\d.]+)", line)
        if m:
            f, rss, fds, tex, streams, sec = m.groups()
            print(f"| after {f} frames ({sec} s) | {int(rss) / 1024:.1f} MiB | {fds} | {tex} | {streams} |")
except OSError:
    pass

# Behind a head paced at 1000 bytes a millisecond: one column per round, one row per stage.
paced = [line.split() for line in open(f"{out}/paced.txt")] if __import__("os").path.exists(f"{out}/paced.txt") else []
if paced:
    by_round = {}
    for parts in paced:
        m = re.match(r"(.+)_round(\d+)_(current|presented|stage|pass|screen)$", parts[0])
        if not m:
            continue
        values = dict(p.split("=", 1) for p in parts[1:] if "=" in p)
        row = values.get("name", m.group(3)).replace("_", " ")
        by_round.setdefault(row, {})[f"{m.group(1)} {m.group(2)}"] = f"{values['p50_ms']} / {values['p90_ms']}"
    columns = sorted({c for cells in by_round.values() for c in cells})
    print()
    print("| Paced head, last trailer byte to ..., p50 / p90 ms | " + " | ".join(columns) + " |")
    print("|---" * (len(columns) + 1) + "|")
    for row, cells in by_round.items():
        print(f"| {row} | " + " | ".join(cells.get(c, "-") for c in columns) + " |")
