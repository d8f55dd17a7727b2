#!/usr/bin/env bash
# How soon the viewer ends once asked to, in start-up with a head that trickles a byte every
# 20 ms (never a frame) and with a silent head: the window closed through the window manager,
# and Ctrl-C. One line per case in $OUT/stop.txt.
#   stop.sh BUILD OUT [RUNS] [VIEWER]
# VIEWER is the viewer binary (default BUILD/main), so that an older viewer can be measured.
set -euo pipefail
BUILD=$1 OUT=$2 RUNS=${3:-10} VIEWER=${4:-$1/main}
source "$(dirname "$0")/common.sh"
results=$OUT/stop.txt
: >"$results"
start_xvfb
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm $XVFB_PID 2>/dev/null || true' EXIT
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
for head in trickling silent; do
  for how in close sigint; do
    python3 "$(dirname "$0")/stopTime.py" "$VIEWER" "$how" "$head" "$RUNS" >>"$results"
  done
done
cat "$results"
