#!/usr/bin/env bash
# scripts/run as a new user starts it, from a folder of their own and without a display (the
# viewer then runs without a window): arguments without -p reach the viewer on the simulated
# head, with -p the viewer alone; files land in the caller's folder; Ctrl-C, sent to the whole
# process group as a terminal sends it, ends the script with the viewer's status.
#   tests/scripts/runTest.sh   (after the plain build in build/)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
failures=0

fail() {
  echo "run test: $*" >&2
  failures=$((failures + 1))
}

# Waits up to 60 s for COMMAND to succeed.
waitFor() {
  for _ in $(seq 600); do
    "$@" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

savedFrame() {
  compgen -G "$1/*_250_mm.jpg" >/dev/null
}

# Cases that end by themselves: arguments, the expected status and a line expected in the output.
while IFS='|' read -r args status expected; do
  folder=$work/case$RANDOM
  mkdir -p "$folder"
  actual=0
  # shellcheck disable=SC2086
  (cd "$folder" && timeout 120 bash "$repo/scripts/run" $args >out 2>&1) || actual=$?
  [[ $actual == "$status" ]] || fail "scripts/run $args: status $actual, expected $status: $(cat "$folder/out")"
  grep -qE "$expected" "$folder/out" || fail "scripts/run $args: no line '$expected' in: $(cat "$folder/out")"
done <<'CASES'
--version|0|^profilometer-viewer [0-9]
--osd --keep-aspect --frobnicate|1|unrecognized option '--frobnicate'
-p /dev/null|1|^/dev/null is not a serial line
-rp /dev/null|1|^/dev/null is not a serial line
CASES

# Ctrl-C on a run that saves: the frames are in the caller's folder and the status is the viewer's.
folder=$work/saving
mkdir -p "$folder"
(cd "$folder" && exec setsid bash "$repo/scripts/run" --osd -s >out 2>&1) &
script=$!
waitFor savedFrame "$folder" || fail "scripts/run --osd -s: no frame saved in the caller's folder: $(cat "$folder/out")"
kill -INT -- -"$script" 2>/dev/null || true
status=0
wait "$script" || status=$?
[[ $status == 0 ]] || fail "scripts/run --osd -s: status $status after Ctrl-C: $(tail -n 5 "$folder/out")"

((failures == 0)) || exit 1
echo "run test: scripts/run passes its arguments, saves in the caller's folder and ends with the viewer's status"
