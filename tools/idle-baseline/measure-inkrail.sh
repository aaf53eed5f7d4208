#!/usr/bin/env bash
# Measures Inkrail beside the idle baseline in one run: processor use while idle, while the
# simulator that Inkrail is connected to sends a full screen to all three units 25 times a
# second, and resident memory after start and after a long burst of traffic. Needs a build
# folder in $1 (relative to the current folder or absolute; default the project's "build")
# and a display (runs on a private Xvfb when there is none).
set -euo pipefail
# The build folder as given (relative to the current folder) or the project's "build", made
# absolute: the programs are started from folders of their own.
if [ -n "${1:-}" ]; then
  build=$(cd -- "$1" && pwd) || { echo "no build folder $1" >&2; exit 1; }
fi
cd "$(dirname "$0")/../.."
build=${build:-$PWD/build}
# Without a display the script runs again on one of its own (a private Xvfb on a free
# display number, ended with it).
if [ -z "${DISPLAY:-}" ]; then
  exec tests/support/own-display.sh "$PWD/tools/idle-baseline/$(basename "$0")" "$build"
fi
seconds=${SECONDS_EACH:-10}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export TARNHOLT_ROOT=$work/root XDG_CONFIG_HOME=$work/cfg
unset QT_QPA_PLATFORM

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
cpu_over() {  # pid seconds -> percent of one core
  local a b hz
  hz=$(getconf CLK_TCK)
  a=$(ticks "$1"); sleep "$2"; b=$(ticks "$1")
  echo "scale=1; 100 * ($b - $a) / $hz / $2" | bc
}

# One simulator serves the whole run, so the traffic goes to the connection Inkrail made at
# start: its scenario stays quiet through the start and the idle measurement, then plays a
# full screen to all three units 25 times a second (one block of 25 screens is a second)
# for the traffic measurement and a while after it.
settle=5
quiet=$((settle + seconds + 2))
python3 - "$work/full.txt" "$quiet" "$((seconds + 15))" <<'PY'
import sys
quiet_s, busy_s = int(sys.argv[2]), int(sys.argv[3])
lines = ["protocol panel", f"wait {quiet_s * 1000}"]
for second in range(busy_s):
    for step in range(25):
        for unit in range(3):
            for row in range(2):
                text = "".join(chr(65 + (step + unit + row + i) % 26) for i in range(56))
                lines.append(f"text {unit} {row} 0 {text}")
        lines.append("wait 40")
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY

"$build/tools/idle-baseline/idle-baseline" &
base=$!
mkdir -p "$work/prog"; cp -r "$build/apps/inkrail/System" "$work/prog/"
"$build/tools/surface-sim/surface-sim" --mode 2 --scenario "$work/full.txt" --interval 0 >"$work/sim.txt" 2>&1 &
sim=$!
sleep 0.3
start=$(date +%s.%N)
(cd "$work/prog" && exec "$build/apps/inkrail/Inkrail") >/dev/null 2>&1 &
ink=$!
sleep "$settle"
grep -q "mode query" "$work/sim.txt" || { echo "Inkrail has not asked the simulator for its mode" >&2; exit 1; }
echo "resident after start: $(rss $ink) kB"
hz=$(getconf CLK_TCK)
b0=$(ticks $base); i0=$(ticks $ink)
sleep "$seconds"
b1=$(ticks $base); i1=$(ticks $ink)
echo "idle over ${seconds}s: Inkrail $(echo "scale=1; 100 * ($i1 - $i0) / $hz / $seconds" | bc)% of a core," \
  "baseline (0 ms timer, 1 ms sleep) $(echo "scale=1; 100 * ($b1 - $b0) / $hz / $seconds" | bc)%," \
  "ratio $(echo "scale=2; ($i1 - $i0) / ($b1 - $b0)" | bc)"
# The scenario's quiet part ends $quiet s after the mode query; the traffic is measured
# from 2 s after that.
wait_for=$(echo "$start + $quiet + 2 - $(date +%s.%N)" | bc)
if [ "$(echo "$wait_for > 0" | bc)" = 1 ]; then sleep "$wait_for"; fi
echo "traffic 25 screens/s x 3 units: Inkrail $(cpu_over $ink "$seconds")% of a core"
echo "resident after traffic: $(rss $ink) kB"
