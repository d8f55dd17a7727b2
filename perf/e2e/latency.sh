#!/usr/bin/env bash
# Latency at the camera's rate: COUNT frames at 30 per second through a pty, from the write of
# each frame's last trailer byte to (a) the viewer's probe build presenting that frame in a
# window on Xvfb, (b) ffmpeg handing the decoded frame out on a pipe. Also the probe build's
# stages under a flood. Results in $OUT/latency.txt.
# RECORDS (default 20) sets the distance records behind each frame.
#   latency.sh PROBE_BUILD OUT FRAMES COUNT
set -euo pipefail
BUILD=$1 OUT=$2 FRAMES=$3 COUNT=$4
source "$(dirname "$0")/common.sh"
here=$(dirname "$0")
start_xvfb
trap 'kill $XVFB_PID 2>/dev/null || true' EXIT

probe_run lat_viewer "$BUILD/main" --frames "$FRAMES" --count "$COUNT" --fps 30 --chunk 4096 \
  --records "${RECORDS:-20}" --settle 1.5 --stamps "$OUT/lat_viewer.write"

# The same probe build under a flood (300 frames as fast as the pty takes them): where the
# worker's time per frame goes when the stream never pauses.
probe_run lat_flood "$BUILD/main" --frames "$FRAMES" --count 300 --fps 0 --chunk 4096 --settle 1.5

# ffmpeg as a user would run it for low delay; every frame passed through as it comes.
read -r width height < <(ffprobe -v error -select_streams v:0 -show_entries stream=width,height \
  -of csv=p=0 "$(ls "$FRAMES"/*.jpg | head -1)" | tr ',' ' ')
start_head lat_ffmpeg --frames "$FRAMES" --count "$COUNT" --fps 30 --chunk 4096 --settle 1.5 \
  --stamps "$OUT/lat_ffmpeg.write"
ffmpeg -hide_banner -nostdin -fflags nobuffer -flags low_delay -probesize 32 -analyzeduration 0 \
  -f mjpeg -i "$PTY" -vsync passthrough -f rawvideo -pix_fmt rgb24 pipe:1 2>"$OUT/lat_ffmpeg.err" |
  "$BUILD/perf/perf_stamp" bytes $((width * height * 3)) >"$OUT/lat_ffmpeg.out" &
reader=$!
wait "$HEAD_PID" || true
sleep 0.5
wait "$reader" 2>/dev/null || true

python3 "$here/latency.py" "$OUT" >"$OUT/latency.txt"
cat "$OUT/latency.txt"
