#!/usr/bin/env bash
# The HTTP server's cost, beside the same run without --serve. The viewer runs without a display;
# its clients read /stream.mjpg (curl to /dev/null, and serveLatency.py for the latency).
#   - the receiver's flood rate (COUNT frames as fast as the pty takes them) without --serve and
#     with 0, 1 and 8 clients;
#   - the viewer's CPU at 30 frames a second (LATENCY frames) without --serve and with 0, 1 and 8
#     clients;
#   - the latency from the write of a frame's last trailer byte to the read of its part's last
#     byte by a client, at 30 frames a second, with 1 and 8 clients: p50 and p99.
# One line per run in $OUT/serve.txt.
#   serve.sh BUILD OUT FRAMES COUNT LATENCY
set -euo pipefail
BUILD=$1 OUT=$2 FRAMES=$3 COUNT=$4 LATENCY=$5
here=$(dirname "$0")
source "$here/common.sh"
results=$OUT/serve.txt
: >"$results"

# start_viewer NAME SERVE: the viewer on $PTY without a display, with --serve on a free port when
# SERVE is 1 (PORT is then set); VIEWER_PID.
start_viewer() {
  local name=$1 serve=$2 args=("$BUILD/main" -p "$PTY")
  [[ $serve == 1 ]] && args+=(--serve 127.0.0.1:0)
  env -u DISPLAY -u WAYLAND_DISPLAY "${args[@]}" >"$OUT/$name.out" 2>"$OUT/$name.err" &
  VIEWER_PID=$!
  echo "$VIEWER_PID" >"$OUT/$name.pid"
  PORT=
  [[ $serve == 1 ]] || return 0
  for _ in $(seq 200); do
    PORT=$(sed -n 's|^Serving on http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$OUT/$name.out")
    [[ -n $PORT ]] && return 0
    sleep 0.05
  done
  echo "perf: the viewer did not serve" >&2
  return 1
}

# run NAME SERVE CLIENTS FPS FRAMES [LATENCY]: one run of the head; with LATENCY=1 the first
# client is serveLatency.py and the head keeps its stamps.
run() {
  local name=$1 serve=$2 clients=$3 fps=$4 count=$5 latency=${6:-0} extra=() pids=() n
  rm -f "$OUT/$name.pid"
  [[ $latency == 1 ]] && extra=(--stamps "$OUT/$name.stamps")
  start_head "$name" --frames "$FRAMES" --count "$count" --fps "$fps" --chunk 4096 --settle 2 \
    --watch "$OUT/$name.pid" "${extra[@]}"
  start_viewer "$name" "$serve"
  for n in $(seq "$clients"); do
    if [[ $latency == 1 && $n == 1 ]]; then
      python3 "$here/serveLatency.py" "http://127.0.0.1:$PORT/stream.mjpg" "$count" "$OUT/$name.parts" &
    else
      curl -sN -o /dev/null "http://127.0.0.1:$PORT/stream.mjpg" &
    fi
    pids+=($!)
  done
  wait "$HEAD_PID" || true
  sleep 0.5
  stop_pid "$VIEWER_PID"
  for n in "${pids[@]}"; do stop_pid "$n"; done
  local seconds main other line
  seconds=$(head_value "$name" seconds)
  main=$(head_value "$name" "cpu main")
  other=$(head_value "$name" other)
  line="$name seconds=$seconds fps=$(awk -v c="$count" -v s="$seconds" 'BEGIN {printf "%.0f", c / s}')"
  line+=" cpu=$(awk -v m="${main:-0}" -v o="${other:-0}" -v s="$seconds" 'BEGIN {printf "%.1f", 100 * (m + o) / s}')"
  if [[ $latency == 1 ]]; then
    line+=" $(python3 - "$OUT/$name.stamps" "$OUT/$name.parts" <<'PY'
import sys
stamps = [int(l) for l in open(sys.argv[1])]
ms = sorted((at - stamps[frame]) / 1e6 for frame, at in (map(int, l.split()) for l in open(sys.argv[2]))
            if frame < len(stamps))
pick = lambda q: ms[min(len(ms) - 1, int(q * len(ms)))]
print("parts=%d p50_ms=%.2f p99_ms=%.2f max_ms=%.2f" % (len(ms), pick(0.5), pick(0.99), ms[-1]))
PY
)"
  fi
  echo "$line" >>"$results"
}

run flood_noserve 0 0 0 "$COUNT"
run flood_serve_0 1 0 0 "$COUNT"
run flood_serve_1 1 1 0 "$COUNT"
run flood_serve_8 1 8 0 "$COUNT"
run cpu30_noserve 0 0 30 "$LATENCY"
run cpu30_serve_0 1 0 30 "$LATENCY"
run cpu30_serve_1 1 1 30 "$LATENCY" 1
run cpu30_serve_8 1 8 30 "$LATENCY" 1
