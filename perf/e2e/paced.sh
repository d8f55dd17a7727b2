#!/usr/bin/env bash
# Latency behind a head paced as a real one: COUNT frames at 30 per second, each written at
# 1000 bytes a millisecond in 1000-byte writes, into the probe build's window on Xvfb; from the
# write of each frame's last trailer byte to its present, split by stage. ROUNDS rounds, each
# running every VIEWER in turn (LABEL=BINARY, default the probe build's own main), so that
# viewers are compared within one round on the shared machine. Results in $OUT/paced.txt.
# HEAD_WRITES sets how the head writes (default "--chunk 1000 --pace 1000"); "--chunk 64
# --pace 1000" is a full-speed USB head, one 64-byte packet every 64 us.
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
for round in $(seq "$ROUNDS"); do
  for entry in "${viewers[@]}"; do
    label=${entry%%=*} binary=${entry#*=}
    run=paced_${label}_$round
    # shellcheck disable=SC2086
    probe_run "$run" "$binary" --frames "$FRAMES" --count "$COUNT" --fps 30 ${HEAD_WRITES:---chunk 1000 --pace 1000} \
      --settle 1.5 --stamps "$OUT/$run.write"
    python3 "$here/latency.py" "$OUT" "$run" "${label}_round$round" | tee -a "$results"
  done
done
