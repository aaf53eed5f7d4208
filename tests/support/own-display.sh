#!/usr/bin/env bash
# Runs a test program on an X display of its own: an Xvfb server on the first free display
# number, ended with the program. For GUI tests that must not share the pointer and the
# keyboard focus with the other tests on the test command's display.
set -uo pipefail
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || { echo "own-display: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "own-display: Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"
"$@"
