# Shared by the end-to-end runs: the head on a new pty and a private X server.
# Expects BUILD (a build folder with perf/perf_head) and OUT (the results folder).

# start_head NAME ARGS...: starts perf_head in the background with its output in
# $OUT/NAME.head, sets HEAD_PID and PTY once it names its line. PTY is a link to the pty,
# $OUT/NAME.line, which goes before the pty does: a reader that opens it again finds nothing
# rather than another program's pty that was given the same number.
start_head() {
  local name=$1
  shift
  "$BUILD/perf/perf_head" "$@" --link "$OUT/$name.line" >"$OUT/$name.head" 2>&1 &
  HEAD_PID=$!
  PTY=
  for _ in $(seq 200); do
    PTY=$(sed -n 's/^perf_head: streaming on //p' "$OUT/$name.head")
    [[ -n "$PTY" ]] && return 0
    sleep 0.05
  done
  echo "perf: perf_head did not start" >&2
  return 1
}

# probe_run NAME VIEWER HEAD_ARGS...: the head with HEAD_ARGS into VIEWER (a probe build's
# main), whose probe lines go to $OUT/NAME.probe; returns once the head is done and the viewer
# stopped.
probe_run() {
  local name=$1 binary=$2
  shift 2
  start_head "$name" "$@"
  "$binary" -p "$PTY" >/dev/null 2>"$OUT/$name.probe" &
  local viewer=$!
  wait "$HEAD_PID" || true
  sleep 0.3
  stop_pid "$viewer"
}

# head_value NAME KEY: the number after KEY in perf_head's report.
head_value() {
  grep -o "$2 [0-9.e+-]*" "$OUT/$1.head" | head -1 | awk '{print $NF}'
}

# start_xvfb: a private X server of the viewer's window size; sets DISPLAY and XVFB_PID.
start_xvfb() {
  local n
  for n in $(seq 91 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do
      [[ -e /tmp/.X11-unix/X$n ]] && { export DISPLAY=":$n"; return 0; }
      sleep 0.05
    done
    kill "$XVFB_PID" 2>/dev/null || true
  done
  echo "perf: no Xvfb display came up" >&2
  return 1
}

stop_pid() {
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# mark_frames FROM TO: the frames of FROM, in order, with the n-th one's number in the grey of a
# band over its top eighth (16 + 4n, made in RGB so that no range conversion moves it), which
# perf_xpresent reads off the screen. At most 60 frames: the greys end at 252.
mark_frames() {
  local from=$1 to=$2 n=0 f grey
  rm -rf "$to"
  mkdir -p "$to"
  for f in "$from"/*.jpg; do
    grey=$(printf '%02x' $((16 + 4 * n)))
    ffmpeg -hide_banner -loglevel error -i "$f" -vf "format=rgb24,drawbox=x=0:y=0:w=iw:h=ih/8:color=0x$grey$grey$grey:t=fill" \
      -q:v 3 "$to/$(basename "$f")"
    n=$((n + 1))
  done
}

# mpv and GStreamer as every run starts them (the word PTY is the head's line): mpv with its plain
# X11 output (software scaling, no GL) showing each frame as it comes; GStreamer with jpegparse
# cutting the byte stream into frames, the picture scaled over the window as the viewer stretches
# it, and ximagesink showing each one as it comes.
mpv_args=(mpv --no-config --really-quiet --vo=x11 --untimed --profile=low-latency --demuxer-lavf-format=mjpeg
  --demuxer-lavf-o=framerate=30 --geometry=1920x1080 --no-keepaspect-window PTY)
# shellcheck disable=SC2054 # the commas are GStreamer's caps, one word
gst_args=(gst-launch-1.0 -q filesrc location=PTY ! jpegparse ! jpegdec ! videoconvert ! videoscale
  ! video/x-raw,width=1920,height=1080 ! ximagesink sync=false)
