#!/usr/bin/env bash
# CPU at the head's rate: the viewer, ffplay, mpv and GStreamer each show the same stream, 30 frames a second
# of the 640x480 frames in FRAMES, in a 1920x1080 window on Xvfb with a window manager; then the
# head stays silent with its line open. For each reader, its CPU and the X server's, in percent
# of one core, while streaming and while silent, and the reader's peak resident set. One line per
# reader in $OUT/cpu.txt.
#   cpu.sh BUILD OUT FRAMES [VIEWER | LABEL=VIEWER ...]
# BUILD holds perf/perf_head; each VIEWER is a viewer binary (default BUILD/main), so that an
# older viewer can be measured with this head in the same run; its line is named LABEL
# (default "viewer"). HEAD_WRITES sets how the head writes each frame (default "--chunk 4096",
# writes of 4 KiB as fast as the line takes them); "--chunk 1000 --pace 1000" paces it at 1000
# bytes a millisecond, and "--chunk 64 --pace 1000" as a full-speed USB head delivers it, one
# 64-byte packet every 64 us on an absolute schedule.
set -euo pipefail
BUILD=$1 OUT=$2 FRAMES=$3
shift 3
viewers=("$@")
[[ ${#viewers[@]} -gt 0 ]] || viewers=("$BUILD/main")
source "$(dirname "$0")/common.sh"
results=$OUT/cpu.txt
: >"$results"
stream_seconds=18 # ffplay probes its input for a few seconds before it shows anything
busy_from=7 busy_for=8 silent_from=1.5 silent_for=8

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent() { awk -v t="$1" -v s="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.1f", 100 * t / hz / s}'; }

# measure_for SECONDS PID: prints the CPU of PID and of the X server over the next SECONDS.
measure_for() {
  local r0 x0 r1 x1
  r0=$(ticks "$2") x0=$(ticks "$XVFB_PID")
  sleep "$1"
  r1=$(ticks "$2") x1=$(ticks "$XVFB_PID")
  echo "$(percent $((r1 - r0)) "$1") $(percent $((x1 - x0)) "$1")"
}

# run_cpu NAME COMMAND...: COMMAND reads $PTY (given as the word PTY).
run_cpu() {
  local name=$1
  shift
  # shellcheck disable=SC2086
  start_head "$name" --frames "$FRAMES" --count $((30 * stream_seconds)) --fps 30 ${HEAD_WRITES:---chunk 4096} \
    --settle 1.5 --hold $((silent_for + 3))
  local args=() a
  for a in "$@"; do args+=("${a//PTY/$PTY}"); done
  "${args[@]}" >"$OUT/$name.out" 2>"$OUT/$name.err" &
  local reader=$! busy silent
  sleep "$busy_from"
  read -r -a busy < <(measure_for "$busy_for" "$reader")
  for _ in $(seq 400); do
    grep -q '^perf_head: silent' "$OUT/$name.head" && break
    sleep 0.05
  done
  sleep "$silent_from"
  read -r -a silent < <(measure_for "$silent_for" "$reader")
  wait "$HEAD_PID" || true
  local rss
  rss=$(awk '/^VmHWM:/ {print $2}' "/proc/$reader/status" 2>/dev/null || true)
  stop_pid "$reader"
  echo "$name streaming_cpu=${busy[0]} streaming_x=${busy[1]} silent_cpu=${silent[0]} silent_x=${silent[1]} peak_rss_kb=${rss:-0}" >>"$results"
}

start_xvfb
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm $XVFB_PID 2>/dev/null || true' EXIT
sleep 1

for entry in "${viewers[@]}"; do
  label=viewer
  [[ $entry == *=* ]] && label=${entry%%=*}
  run_cpu "$label" "${entry#*=}" -p PTY
done
ffplay_args=(-hide_banner -loglevel error -f mjpeg -framerate 30 -fflags nobuffer -x 1920 -y 1080 PTY)
run_cpu ffplay_software env SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ffplay "${ffplay_args[@]}"
run_cpu ffplay_gl ffplay "${ffplay_args[@]}"
run_cpu mpv_x11 "${mpv_args[@]}"
run_cpu gstreamer "${gst_args[@]}"
cat "$results"
