#!/usr/bin/env bash
# What the overlay costs at the camera's rate: COUNT frames at 30 per second through a pty into
# the viewer in a window on Xvfb, without and with --osd. The shipped build gives the CPU time
# (all threads) per second of stream; the probe build the latency from each frame's last
# trailer byte to its present, and the time a render pass holds the display lock. RUNS rounds
# (default 3), each without then with, so that a load beside the runs falls on both. Results in
# $OUT/overlay.txt, one line per round and variant.
#   overlay.sh BUILD PROBE_BUILD OUT FRAMES COUNT [RUNS]
set -euo pipefail
SHIPPED=$1 PROBE=$2 OUT=$3 FRAMES=$4 COUNT=$5 RUNS=${6:-3}
source "$(dirname "$0")/common.sh"
here=$(dirname "$0")
start_xvfb
trap 'kill $XVFB_PID 2>/dev/null || true' EXIT
: >"$OUT/overlay.txt"

for run in $(seq "$RUNS"); do
for variant in plain osd; do
  switches=()
  [[ $variant == osd ]] && switches=(--osd)

  BUILD=$SHIPPED
  name=overlay_cpu_${variant}_$run
  rm -f "$OUT/$name.pid"
  start_head "$name" --frames "$FRAMES" --count "$COUNT" --fps 30 --chunk 4096 --settle 1.5 \
    --watch "$OUT/$name.pid"
  "$BUILD/main" -p "$PTY" "${switches[@]}" >/dev/null 2>"$OUT/$name.err" &
  viewer=$!
  echo "$viewer" >"$OUT/$name.pid"
  wait "$HEAD_PID" || true
  sleep 0.3
  stop_pid "$viewer"
  seconds=$(head_value "$name" seconds)
  main=$(head_value "$name" "cpu main")
  other=$(head_value "$name" other)
  echo "$name seconds=$seconds cpu_main=${main:-0} cpu_other=${other:-0}" >>"$OUT/overlay.txt"

  BUILD=$PROBE
  name=overlay_lat_${variant}_$run
  start_head "$name" --frames "$FRAMES" --count "$COUNT" --fps 30 --chunk 4096 --settle 1.5 \
    --stamps "$OUT/$name.write"
  "$BUILD/main" -p "$PTY" "${switches[@]}" >/dev/null 2>"$OUT/$name.probe" &
  viewer=$!
  wait "$HEAD_PID" || true
  sleep 0.3
  stop_pid "$viewer"
done
done

python3 - "$OUT" "$here" "$RUNS" >>"$OUT/overlay.txt" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
import latency
for run in range(1, int(sys.argv[3]) + 1):
    for variant in ("plain", "osd"):
        latency.viewer(sys.argv[1], f"overlay_lat_{variant}_{run}", f"overlay_{variant}_{run}")
PY
cat "$OUT/overlay.txt"
