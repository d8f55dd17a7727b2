#!/usr/bin/env bash
# The station's unit as systemd reads it: installed with the rest into a fresh prefix, one
# instance of it is verified by systemd-analyze (the man page it names found there too), and
# its sandbox is scored by systemd-analyze security.
#   unitCheck.sh BUILD_DIR MOST_EXPOSURE
set -euo pipefail
build=$1 most=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
unit=$work/prefix/lib/systemd/system/profilometer-viewer@.service
[[ -f $unit ]] || { echo "not installed: $unit"; exit 1; }
[[ -f $work/prefix/share/doc/profilometer/examples/station.conf ]] || { echo "no example options file"; exit 1; }
grep -q '^VIEWER_OPTIONS=' "$work/prefix/share/doc/profilometer/examples/station.conf" ||
  { echo "the example sets no VIEWER_OPTIONS"; exit 1; }
# systemd finds the bare program name in /usr/local/bin or /usr/bin; here it is in the prefix.
mkdir "$work/units"
instance=$work/units/profilometer-viewer@ttyACM0.service
sed "s|^ExecStart=profilometer-viewer |ExecStart=$work/prefix/bin/profilometer-viewer |" "$unit" >"$instance"
grep -q "^ExecStart=$work/prefix/bin/profilometer-viewer " "$instance" || { echo "no ExecStart to point at the prefix"; exit 1; }
said=$(MANPATH=$work/prefix/share/man systemd-analyze verify "$instance" 2>&1) || { echo "verify failed: $said"; exit 1; }
[[ -z $said ]] || { echo "verify complains: $said"; exit 1; }
score=$(systemd-analyze security --offline=true "$instance" 2>&1 | sed -nE 's/.*Overall exposure level for [^:]*: ([0-9.]+).*/\1/p')
[[ -n $score ]] || { echo "no exposure score"; exit 1; }
awk -v score="$score" -v most="$most" 'BEGIN { exit !(score <= most) }' ||
  { echo "exposure $score, more than $most"; exit 1; }
echo "unit verified; exposure $score"
