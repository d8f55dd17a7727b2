#!/usr/bin/env bash
# The station under Debian's own systemd as PID 1, with the head a USB gadget seen through the
# kernel's cdc_acm: installed as a user would install it, switched on for /dev/ttyACM0, then
# plugged, fed by headsim, watched through /metrics and the broker, stopped by SIGSTOP for the
# watchdog to restart, unplugged and plugged in again. Runs inside the rig booted with systemd:
#   RIG_SYSTEMD=1 scripts/rig bash tests/station/rigStation.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
unit=profilometer-viewer@ttyACM0.service
head_pid=

say() { echo "rigStation: $*"; }
fail() {
  say "FAILED: $*"
  systemctl status "$unit" --no-pager || true
  journalctl -b --no-pager -u "$unit" | grep -v ' Distance: ' | tail -40 || true
  exit 1
}
# within SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
within() {
  local end=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}
state() { systemctl show -P ActiveState "$unit"; }
is() { [[ $(state) == "$1" ]]; }
mainPid() { systemctl show -P MainPID "$unit"; }
restarts() { systemctl show -P NRestarts "$unit"; }
restartedSince() { (($(restarts) > $1)); }
metric() { curl -s --max-time 5 http://127.0.0.1:8080/metrics | sed -n "s/^$1 //p"; }
framesAbove() { local n; n=$(metric profilometer_frames_received_total); [[ -n $n ]] && ((n > $1)); }
plug() { echo "$RIG_UDC" >"$RIG_GADGET/UDC"; }
unplug() { echo "" >"$RIG_GADGET/UDC"; }
# headsim on the gadget's side; started again after each plug, as a head powers up with it.
feed() {
  [[ -n $head_pid ]] && kill "$head_pid" 2>/dev/null && wait "$head_pid" 2>/dev/null || true
  "$build/headsim" --device /dev/ttyGS0 --fps 10 --distance 321 >/dev/null 2>&1 &
  head_pid=$!
}

cmake --install "$build" --prefix /usr/local >/dev/null
systemctl daemon-reload
mosquitto -p 1883 -d
mkdir -p /etc/profilometer
echo 'VIEWER_OPTIONS=--serve 127.0.0.1:8080 --csv frames.csv --mqtt mqtt://127.0.0.1:1883/station' \
  >/etc/profilometer/ttyACM0.conf
said=$(systemd-analyze verify "$unit" 2>&1) || fail "systemd-analyze verify: $said"
[[ -z $said ]] || fail "systemd-analyze verify complains: $said"
say "verify clean; $(systemd-analyze security "$unit" --no-pager | tail -1)"

# The switch is off: the head is there and nothing runs.
is inactive || fail "a station that was not switched on runs: $(state)"
systemctl enable "$unit" 2>/dev/null
is inactive || fail "enable alone started it: $(state)"

# Plugging the head in starts the instance, which is active only once it said READY=1.
unplug
within 20 test ! -e /dev/ttyACM0 || fail "the unplug left /dev/ttyACM0"
plug
feed
within 60 is active || fail "plugging the head in did not start the station: $(state)"
[[ $(systemctl show -P StatusText "$unit") == "Link: streaming" ]] ||
  fail "status: $(systemctl show -P StatusText "$unit")"
grep -q '^OPENED!$' <<<"$(journalctl -b --no-pager -u "$unit" -o cat)" || fail "active before the line was configured"
say "plugged: active, $(systemctl show -P StatusText "$unit")"

# /metrics and the broker's messages flow.
within 30 framesAbove 3 || fail "no frames in /metrics: $(curl -s http://127.0.0.1:8080/metrics | head -5)"
[[ $(metric profilometer_distance_meters) == 0.321 ]] || fail "distance $(metric profilometer_distance_meters)"
got=$(timeout 30 mosquitto_sub -h 127.0.0.1 -p 1883 -t station/distance -C 3) || fail "no MQTT messages"
grep -q '"distance_mm":321' <<<"$got" || fail "MQTT: $got"
say "metrics and MQTT flow"

# A viewer that receives is never taken for hung: 150 frames at 10 a second outlast WatchdogSec.
pid=$(mainPid)
first=$(metric profilometer_frames_received_total)
within 60 framesAbove $((first + 150)) || fail "frames stopped coming"
[[ $(restarts) == 0 && $(mainPid) == "$pid" ]] || fail "restarted while it received: $(restarts) restarts"

# A viewer that hangs is restarted by the watchdog.
before=$(restarts) pid=$(mainPid)
kill -STOP "$pid"
start=$SECONDS
within 40 restartedSince "$before" || fail "no restart 40 s after SIGSTOP"
within 30 is active || fail "not active again after the watchdog's restart: $(state)"
[[ $(mainPid) != "$pid" ]] || fail "the same process after the restart"
say "SIGSTOP: restarted by the watchdog after $((SECONDS - start)) s"

# Unplugging stops it; plugging the head in again starts it again.
unplug
within 30 is inactive || fail "the unplug did not stop the station: $(state)"
plug
feed
within 60 is active || fail "the replug did not start the station: $(state)"
within 30 framesAbove 0 || fail "no frames after the replug"
say "unplug stopped it, replug started it again"
systemctl disable --now "$unit" 2>/dev/null
kill "$head_pid" 2>/dev/null || true
say "all good"
