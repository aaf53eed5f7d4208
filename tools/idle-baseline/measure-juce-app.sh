#!/usr/bin/env bash
# Measures the JUCE application layer's idle processor use beside the JUCE idle baseline in
# one run: the installer-shaped test program with its main window and nothing to do
# (juce_shell_app --idle) and idle-baseline-juce (one window, a 1 ms timer that sleeps
# 1 ms), both running at once, over $SECONDS_EACH s (default 10) after 3 s to settle; $ROUNDS
# rounds (default 3). Needs a build folder with the tests in $1 (relative to the current
# folder or absolute; default the project's "build") and a display (runs on a private Xvfb when
# there is none).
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
rounds=${ROUNDS:-3}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export TARNHOLT_ROOT=$work/root XDG_CONFIG_HOME=$work/cfg TARNHOLT_JOYSTICK=/nonexistent
app_dir=$work/root/drives/c/ShellApp
mkdir -p "$app_dir"
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
for round in $(seq "$rounds"); do
  "$build/tools/idle-baseline/idle-baseline-juce" >/dev/null 2>&1 &
  base=$!
  (cd "$app_dir" && exec "$build/tests/juce/widgets/juce_shell_app" --idle --fast-exit) >/dev/null 2>&1 &
  app=$!
  sleep 3
  b0=$(ticks $base); a0=$(ticks $app)
  sleep "$seconds"
  b1=$(ticks $base); a1=$(ticks $app)
  kill $base $app; wait $base $app 2>/dev/null || true
  echo "round $round over ${seconds}s: application $(echo "scale=1; 100 * ($a1 - $a0) / $hz / $seconds" | bc)% of a core," \
    "baseline $(echo "scale=1; 100 * ($b1 - $b0) / $hz / $seconds" | bc)%," \
    "ratio $(echo "scale=2; ($a1 - $a0) / ($b1 - $b0)" | bc)"
done
