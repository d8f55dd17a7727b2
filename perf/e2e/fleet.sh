#!/usr/bin/env bash
# A fleet into one broker: PAIRS simulated heads at 30 frames a second, each read by a viewer
# without a display that publishes to one mosquitto on 127.0.0.1, and one subscriber to every
# head's topics. Over MEASURE seconds, once all are streaming: the distance messages a second
# that the subscriber gets, and the CPU of each viewer and of the broker in percent of one core;
# over the whole run, the frames the viewers received against the messages the subscriber got
# and the viewers' own count of what was not delivered. One line in $OUT/fleet_qosQOS.txt.
#   fleet.sh BUILD OUT [PAIRS] [MEASURE] [QOS]
# BUILD holds main and headsim. QOS none runs the same fleet without --mqtt, for the viewers'
# CPU without publishing.
set -euo pipefail
BUILD=$1 OUT=$2 PAIRS=${3:-20} MEASURE=${4:-20} QOS=${5:-0}
dir=$OUT/fleet_qos$QOS
results=$OUT/fleet_qos$QOS.txt
mkdir -p "$dir"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent() { awk -v t="$1" -v s="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.1f", 100 * t / hz / s}'; }
distances() { grep -c '/distance ' "$dir/subscriber.out" || true; }

pids=()
cleanup() { for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$dir/mosquitto.conf" <<CONF
listener $port 127.0.0.1
allow_anonymous true
persistence false
log_dest stderr
log_type error
log_type information
CONF
[[ $(id -u) -eq 0 ]] && echo "user root" >>"$dir/mosquitto.conf"
mosquitto -c "$dir/mosquitto.conf" 2>"$dir/broker.err" &
broker=$!
pids+=("$broker")
for _ in $(seq 100); do grep -q ' running' "$dir/broker.err" && break; sleep 0.05; done

# stdbuf: the subscriber's lines reach the file as they come, so they can be counted meanwhile.
stdbuf -oL mosquitto_sub -p "$port" -t 'fleet/#' -v -q "${QOS/none/0}" >"$dir/subscriber.out" 2>"$dir/subscriber.err" &
subscriber=$!
pids+=("$subscriber")

viewers=()
for i in $(seq "$PAIRS"); do
  "$BUILD/headsim" --fps 30 --ramp 200:260:1 >"$dir/head$i.out" 2>&1 &
  pids+=($!)
  pty=
  for _ in $(seq 200); do
    pty=$(sed -n 's/^headsim: streaming on //p' "$dir/head$i.out")
    [[ -n "$pty" ]] && break
    sleep 0.05
  done
  publish=(--mqtt "mqtt://127.0.0.1:$port/fleet/head$i" --mqtt-qos "$QOS")
  [[ $QOS == none ]] && publish=()
  env -u DISPLAY -u WAYLAND_DISPLAY "$BUILD/main" -p "$pty" "${publish[@]}" --summary \
    >"$dir/viewer$i.out" 2>"$dir/viewer$i.err" &
  viewers+=($!)
  pids+=($!)
done
sleep 3

declare -A before
for v in "${viewers[@]}" "$broker"; do before[$v]=$(ticks "$v"); done
d0=$(distances)
sleep "$MEASURE"
d1=$(distances)
cpus=()
for v in "${viewers[@]}"; do cpus+=("$(percent $(($(ticks "$v") - before[$v])) "$MEASURE")"); done
broker_cpu=$(percent $(($(ticks "$broker") - before[$broker])) "$MEASURE")

for v in "${viewers[@]}"; do kill -TERM "$v"; done
for v in "${viewers[@]}"; do wait "$v" || true; done
sleep 1
received=0 published=0 lost=0
for i in $(seq "$PAIRS"); do
  f=$(sed -n 's/^Summary: \([0-9]*\) frames received.*/\1/p' "$dir/viewer$i.err")
  p=$(sed -n 's/^Summary: MQTT \([0-9]*\) messages published, \([0-9]*\) not delivered/\1/p' "$dir/viewer$i.err")
  n=$(sed -n 's/^Summary: MQTT \([0-9]*\) messages published, \([0-9]*\) not delivered/\2/p' "$dir/viewer$i.err")
  received=$((received + ${f:-0})) published=$((published + ${p:-0})) lost=$((lost + ${n:-0}))
done
got=$(distances)
rate=$(awk -v d=$((d1 - d0)) -v s="$MEASURE" 'BEGIN {printf "%.0f", d / s}')
viewer_cpu=$(printf '%s\n' "${cpus[@]}" | awk '{s += $1; if ($1 > m) m = $1} END {printf "mean=%.1f max=%.1f", s / NR, m}')
echo "fleet pairs=$PAIRS qos=$QOS measure_s=$MEASURE delivered_per_s=$rate frames_received=$received" \
  "distance_messages_at_subscriber=$got published=$published not_delivered=$lost" \
  "viewer_cpu_$viewer_cpu broker_cpu=$broker_cpu" | tee "$results"
