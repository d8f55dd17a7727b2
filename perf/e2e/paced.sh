#!/usr/bin/env bash
# Latency behind a head paced as a real one: COUNT frames at 30 per second, each written at
# 1000 bytes a millisecond in 1000-byte writes, into the probe build's window on Xvfb; from the
# write of each frame's last trailer byte to its present, split by stage. ROUNDS rounds, each
# running every VIEWER in turn (LABEL=BINARY, default the probe build's own main), so that
# viewers are compared within one round on the shared machine. Results in $OUT/paced.txt.
# HEAD_WRITES sets how the head writes (default "--chunk 1000 --pace 1000"); "--chunk 64
# --pace 1000" is a full-speed USB head, one 64-byte packet every 64 us.
# Where PROBE_BUILD has perf/perf_xpresent (built with libxdamage's headers), each round also
# runs ffplay, mpv and a GStreamer pipeline on the same head, and every reader, the viewers
# too, is timed to the moment its picture is on the X server's screen (the *_screen lines);
# the frames then carry their number in a grey band at the top. PEERS=0 leaves the players out.
#   paced.sh PROBE_BUILD OUT FRAMES COUNT ROUNDS [LABEL=BINARY ...]
set -euo pipefail
BUILD=$1 OUT=$2 FRAMES=$3 COUNT=$4 ROUNDS=$5
shift 5
viewers=("$@")
[[ ${#viewers[@]} -gt 0 ]] || viewers=("viewer=$BUILD/main")
source "$(dirname "$0")/common.sh"
here=$(dirname "$0")
start_xvfb
trap 'kill $XVFB_PID 2>/dev/null || true' EXIT

results=$OUT/paced.txt
: >"$results"
screen=$BUILD/perf/perf_xpresent
[[ -x $screen ]] || screen=
[[ ${PEERS:-1} == 0 ]] && screen=
frames=$FRAMES
if [[ -n $screen ]]; then
  frames=$OUT/paced_frames
  mark_frames "$FRAMES" "$frames"
fi
# shellcheck disable=SC2206
head_args=(--frames "$frames" --count "$COUNT" --fps 30 ${HEAD_WRITES:---chunk 1000 --pace 1000} --settle 1.5)

# watch_screen RUN: perf_xpresent in the background, its lines in $OUT/RUN.screen; sets WATCH_PID.
watch_screen() {
  WATCH_PID=
  [[ -n $screen ]] || return 0
  "$screen" 960 30 >"$OUT/$1.screen" 2>&1 &
  WATCH_PID=$!
  for _ in $(seq 200); do
    grep -q '^perf_xpresent: watching' "$OUT/$1.screen" && return 0
    sleep 0.05
  done
}

# peer_run RUN COMMAND...: the head into COMMAND (which reads $PTY, given as the word PTY).
peer_run() {
  local run=$1
  shift
  start_head "$run" "${head_args[@]}" --stamps "$OUT/$run.write"
  local args=() a
  for a in "$@"; do args+=("${a//PTY/$PTY}"); done
  "${args[@]}" >"$OUT/$run.out" 2>&1 &
  local reader=$!
  wait "$HEAD_PID" || true
  sleep 0.5
  stop_pid "$reader"
}

ffplay_args=(env SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ffplay -hide_banner -loglevel error
  -f mjpeg -framerate 30 -fflags nobuffer -flags low_delay -probesize 32 -analyzeduration 0 -x 1920 -y 1080 PTY)

for round in $(seq "$ROUNDS"); do
  for entry in "${viewers[@]}"; do
    label=${entry%%=*} binary=${entry#*=}
    run=paced_${label}_$round
    watch_screen "$run"
    probe_run "$run" "$binary" "${head_args[@]}" --stamps "$OUT/$run.write"
    [[ -n $WATCH_PID ]] && stop_pid "$WATCH_PID"
    python3 "$here/latency.py" "$OUT" "$run" "${label}_round$round" | tee -a "$results"
    [[ -n $screen ]] && python3 "$here/latency.py" --screen "$OUT" "$run" "${label}_round${round}_screen" | tee -a "$results"
  done
  [[ -n $screen ]] || continue
  for peer in ffplay mpv gstreamer; do
    run=paced_${peer}_$round
    watch_screen "$run"
    case $peer in
      ffplay) peer_run "$run" "${ffplay_args[@]}" ;;
      mpv) peer_run "$run" "${mpv_args[@]}" ;;
      gstreamer) peer_run "$run" "${gst_args[@]}" ;;
    esac
    stop_pid "$WATCH_PID"
    python3 "$here/latency.py" --screen "$OUT" "$run" "${peer}_round${round}_screen" | tee -a "$results"
  done
done
