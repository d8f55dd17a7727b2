#!/usr/bin/env bash
# Where the viewer's time goes while it reads the throughput stream in a window on Xvfb:
# perf's cpu-clock sampling (a software event, so it works in VMs without hardware counters)
# with call graphs, per thread. Writes $OUT/profile.txt.
#   profile.sh BUILD OUT FRAMES COUNT
set -euo pipefail
BUILD=$1 OUT=$2 FRAMES=$3 COUNT=$4
source "$(dirname "$0")/common.sh"
start_xvfb
trap 'kill $XVFB_PID 2>/dev/null || true' EXIT
rm -f "$OUT/profile.pid"
start_head profile --frames "$FRAMES" --count "$COUNT" --fps "${PROFILE_FPS:-0}" --chunk 4096 --settle 1
perf record -q -e cpu-clock -F 999 --call-graph dwarf,8192 -o "$OUT/perf.data" -- \
  "$BUILD/main" -p "$PTY" >/dev/null 2>&1 &
viewer=$!
wait "$HEAD_PID" || true
sleep 0.3
# perf passes SIGTERM on to the viewer, which ends with status 0.
kill -TERM "$viewer" 2>/dev/null || true
wait "$viewer" 2>/dev/null || true
{
  echo "== by thread"
  perf report -i "$OUT/perf.data" --no-children --sort pid --stdio -g none 2>/dev/null | grep -v '^#' | grep -v '^$' | head -12
  echo "== by symbol, flat"
  perf report -i "$OUT/perf.data" --no-children --sort pid,dso,sym --stdio -g none 2>/dev/null | grep -v '^#' | grep -v '^$' | head -45
  echo "== by caller, inclusive"
  perf report -i "$OUT/perf.data" --children --sort sym --stdio -g none 2>/dev/null | grep -v '^#' | grep -v '^$' | head -45
} >"$OUT/profile.txt"
cat "$OUT/profile.txt"
