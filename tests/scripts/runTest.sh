#!/usr/bin/env bash
# scripts/run as a new user starts it, from a folder of their own: arguments without -p reach
# the viewer on the simulated head, with -p the viewer alone; files land in the caller's folder;
# Ctrl-C, sent to the whole process group as a terminal sends it, and the window's close (on a
# private X server with a window manager) end the script with the viewer's status.
#   tests/scripts/runTest.sh   (after the plain build in build/)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/run-test.XXXXXX")
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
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

# A new user's run says what it does from the start: a line per step and CMake's own progress,
# all on standard error, in their order, while standard output stays the viewer's alone; and the
# builds of scripts/test (PROGRESS=0) stay silent.
folder=$work/progress
mkdir -p "$folder"
(cd "$folder" && env -u PROGRESS timeout 300 bash "$repo/scripts/run" --version >out 2>err) ||
  fail "scripts/run --version: status $?: $(cat "$folder/err")"
previous=0
for expected in '^run: checking the Debian packages' '^run: building the viewer' \
  '^\[100%\] Built target main$' '^run: starting the viewer'; do
  at=$(grep -nE "$expected" "$folder/err" | head -n 1 | cut -d: -f1 || true)
  if [[ -z $at ]] || ((at <= previous)); then
    fail "scripts/run --version: no line '$expected' after line $previous of its progress: $(cat "$folder/err")"
  else
    previous=$at
  fi
done
[[ $(cat "$folder/out") =~ ^profilometer-viewer\ [0-9.]+$ ]] ||
  fail "scripts/run --version: standard output is more than the viewer's: $(cat "$folder/out")"
quiet=$(PROGRESS=0 bash "$repo/scripts/build" --target main 2>&1)
[[ -z $quiet ]] || fail "PROGRESS=0 scripts/build printed: $quiet"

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

# The window's close, as its close button asks for it through the window manager.
exec {displayPipe}<> <(:)
Xvfb -displayfd "$displayPipe" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
servers+=($!)
read -r -t 60 -u "$displayPipe" display || true
if [[ -z ${display:-} ]]; then
  fail "no Xvfb display came up"
else
  export DISPLAY=:$display
  openbox >/dev/null 2>&1 &
  servers+=($!)
  waitFor wmctrl -m >/dev/null || fail "openbox did not take the screen"
  folder=$work/window
  mkdir -p "$folder"
  (cd "$folder" && exec bash "$repo/scripts/run" --osd >out 2>&1) &
  script=$!
  seesWindow() { grep -q "Profilometer View" <<<"$(wmctrl -l)"; }
  if waitFor seesWindow && waitFor grep -q '^ Distance: 250  mm' "$folder/out"; then
    wmctrl -c "Profilometer View"
    status=0
    wait "$script" || status=$?
    [[ $status == 0 ]] || fail "scripts/run --osd: status $status after the window's close: $(tail -n 5 "$folder/out")"
  else
    fail "scripts/run --osd: no window with frames within 60 s: $(tail -n 5 "$folder/out")"
    kill "$script" 2>/dev/null || true
  fi
  unset DISPLAY
fi

((failures == 0)) || exit 1
echo "run test: scripts/run shows its steps and the build's progress, passes its arguments, saves in the caller's folder and ends with the viewer's status after Ctrl-C and the window's close"
