#!/usr/bin/env bash
# Throughput through a pty: the same stream of COUNT frames (cycled from FRAMES), written as
# fast as the pty takes it, read by the viewer in a window on Xvfb and without a display, by ffmpeg with its own
# reads and with 64-byte reads, and by cat and dd bs=64 (the pty's ceiling). One result line
# per reader in $OUT/throughput.txt.
#   throughput.sh BUILD OUT FRAMES COUNT
# VIEWER, when set, is the viewer binary measured instead of BUILD/main (an older one, say).
set -euo pipefail
BUILD=$1 OUT=$2 FRAMES=$3 COUNT=$4
VIEWER=${VIEWER:-$BUILD/main}
source "$(dirname "$0")/common.sh"
results=$OUT/throughput.txt
: >"$results"

# run_reader NAME COMMAND...: COMMAND reads $PTY (given as the word PTY); its pid goes to the
# head, which reports the span and the reader's CPU.
run_reader() {
  local name=$1
  shift
  rm -f "$OUT/$name.pid"
  start_head "$name" --frames "$FRAMES" --count "$COUNT" --fps 0 --chunk 4096 --settle 1 \
    --watch "$OUT/$name.pid"
  local args=() a
  for a in "$@"; do args+=("${a//PTY/$PTY}"); done
  "${args[@]}" &
  local reader=$!
  echo "$reader" >"$OUT/$name.pid"
  wait "$HEAD_PID" || true
  sleep 0.3
  stop_pid "$reader"
  local seconds bytes main other rss
  seconds=$(head_value "$name" seconds)
  bytes=$(head_value "$name" bytes)
  main=$(head_value "$name" "cpu main")
  other=$(head_value "$name" other)
  rss=$(head_value "$name" peak_rss_kb)
  echo "$name seconds=$seconds bytes=$bytes cpu_main=${main:-0} cpu_other=${other:-0} peak_rss_kb=${rss:-0} frames_out=" >>"$results"
}

start_xvfb
trap 'kill $XVFB_PID 2>/dev/null || true' EXIT

# The viewer: frames shown are counted from its distance lines.
run_reader viewer bash -c \
  "exec $VIEWER -p PTY > >(exec $BUILD/perf/perf_stamp lines Distance >$OUT/viewer.stamps) 2>$OUT/viewer.err"
sed -i "s/^viewer \(.*\)frames_out=.*/viewer \1frames_out=$(wc -l <"$OUT/viewer.stamps")/" "$results"

# Without a display the viewer receives and prints every distance but decodes nothing: the
# receiving side alone.
run_reader viewer_headless env -u DISPLAY bash -c \
  "exec $VIEWER -p PTY > >(exec $BUILD/perf/perf_stamp lines Distance >$OUT/viewer_headless.stamps) 2>$OUT/viewer_headless.err"
sed -i "s/^viewer_headless \(.*\)frames_out=.*/viewer_headless \1frames_out=$(wc -l <"$OUT/viewer_headless.stamps")/" "$results"

ffmpeg_count() { grep -o 'frame= *[0-9]*' "$1" | tail -1 | tr -dc 0-9; }
run_reader ffmpeg_own bash -c "exec ffmpeg -hide_banner -nostdin -f mjpeg -i PTY -f null - 2>$OUT/ffmpeg_own.err"
sed -i "s/^ffmpeg_own \(.*\)frames_out=.*/ffmpeg_own \1frames_out=$(ffmpeg_count "$OUT/ffmpeg_own.err")/" "$results"
run_reader ffmpeg_64 bash -c "exec ffmpeg -hide_banner -nostdin -blocksize 64 -f mjpeg -i PTY -f null - 2>$OUT/ffmpeg_64.err"
sed -i "s/^ffmpeg_64 \(.*\)frames_out=.*/ffmpeg_64 \1frames_out=$(ffmpeg_count "$OUT/ffmpeg_64.err")/" "$results"
run_reader cat_large bash -c "exec cat PTY >/dev/null 2>&1"
run_reader dd_64 bash -c "exec dd if=PTY of=/dev/null bs=64 2>/dev/null"
cat "$results"
