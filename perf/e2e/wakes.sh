#!/usr/bin/env bash
# Wake-ups behind a head paced as a real one, figures that a loaded machine does not move: for
# each VIEWER, COUNT frames at 30 per second into its window on Xvfb, and per frame (from the
# first frame on) its
# receiving thread's reads, polls and context switches, counted by the kernel (perf stat on
# the syscall tracepoints, no tracer stopping the thread), with its CPU time beside them.
# HEAD_WRITES sets how the head writes (default "--chunk 64 --pace 1000", a full-speed USB head:
# one 64-byte packet every 64 us). The receiving thread is the one with the most reads.
# ROUNDS rounds, every VIEWER in turn in each. Results in $OUT/wakes.txt.
#   wakes.sh BUILD OUT FRAMES COUNT ROUNDS [LABEL=VIEWER ...]
set -euo pipefail
BUILD=$1 OUT=$2 FRAMES=$3 COUNT=$4 ROUNDS=$5
shift 5
viewers=("$@")
[[ ${#viewers[@]} -gt 0 ]] || viewers=("viewer=$BUILD/main")
source "$(dirname "$0")/common.sh"
start_xvfb
trap 'kill $XVFB_PID 2>/dev/null || true' EXIT
events=syscalls:sys_enter_read,syscalls:sys_enter_ppoll,syscalls:sys_enter_poll,context-switches,task-clock

results=$OUT/wakes.txt
: >"$results"
for round in $(seq "$ROUNDS"); do
  for entry in "${viewers[@]}"; do
    label=${entry%%=*} binary=${entry#*=} run=wakes_${label}_$round
    # shellcheck disable=SC2086
    start_head "$run" --frames "$FRAMES" --count "$COUNT" --fps 30 ${HEAD_WRITES:---chunk 64 --pace 1000} --settle 1.5
    "$binary" -p "$PTY" >"$OUT/$run.out" 2>"$OUT/$run.err" &
    viewer=$!
    # Counted from the first frame on, when every thread of the viewer is there to be watched.
    for _ in $(seq 400); do
      grep -q 'Distance:' "$OUT/$run.out" && break
      sleep 0.05
    done
    perf stat --per-thread -x, -e "$events" -p "$viewer" -o "$OUT/$run.stat" &
    counter=$!
    wait "$HEAD_PID" || true
    kill -INT "$counter" && wait "$counter" || true
    stop_pid "$viewer"
    shown=$(($(grep -c 'Distance:' "$OUT/$run.out" || true) - 1))
    # Lines: thread,count,unit,event,...; the receiving thread has the most reads.
    python3 - "$OUT/$run.stat" "$label" "$round" "$shown" <<'PY' | tee -a "$results"
import collections, sys
path, label, rnd, shown = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
by = collections.defaultdict(dict)
for line in open(path):
    parts = line.strip().split(",")
    if len(parts) < 4 or not parts[1].replace(".", "").isdigit():
        continue
    by[parts[0]][parts[3].split(":")[-1]] = float(parts[1])
thread = max(by, key=lambda t: by[t].get("sys_enter_read", 0))
t = by[thread]
per = lambda key: t.get(key, 0) / max(shown, 1)
print(f"{label} round {rnd}: frames {shown} per frame: reads {per('sys_enter_read'):.0f} "
      f"polls {per('sys_enter_ppoll') + per('sys_enter_poll'):.0f} switches {per('context-switches'):.0f} "
      f"cpu_ms {per('task-clock'):.3f}")
PY
  done
done
