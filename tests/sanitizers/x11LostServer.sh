#!/usr/bin/env bash
# Shows libX11's double unlock under the thread sanitizer: a client whose I/O error handlers
# return, as the viewer's do, flushes to an X server that was killed. Prints the sanitizer's
# warnings without the suppressions, then their count with tests/sanitizers/tsan.supp (0).
# Needs clang, Xvfb and libx11-dev (scripts/setup installs them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/lost.c" <<'C'
#include <X11/Xlib.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
static int onLoss(Display* display) { (void)display; return 0; }
static void instead(Display* display, void* data) { (void)display; (void)data; }
int main(int argc, char** argv) {
    (void)argc;
    XInitThreads();
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) return 2;
    XSetIOErrorHandler(onLoss);
    XSetIOErrorExitHandler(display, instead, NULL);
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    kill(atoi(argv[1]), SIGKILL);
    sleep(1);
    XDrawPoint(display, window, DefaultGC(display, DefaultScreen(display)), 1, 1);
    XFlush(display);
    XPending(display);
    return 0;
}
C
clang -fsanitize=thread -g "$work/lost.c" -o "$work/lost" -lX11
for suppressions in none "$here/tsan.supp"; do
  Xvfb :97 -nolisten tcp >/dev/null 2>&1 &
  server=$!
  sleep 1
  if [[ $suppressions == none ]]; then
    DISPLAY=:97 "$work/lost" "$server" 2>&1 | grep -A2 'WARNING: ThreadSanitizer' || true
  else
    echo "with $suppressions: $(DISPLAY=:97 TSAN_OPTIONS="suppressions=$suppressions" "$work/lost" "$server" 2>&1 | grep -c 'WARNING: ThreadSanitizer' || true) warnings"
  fi
  wait "$server" 2>/dev/null || true
done
