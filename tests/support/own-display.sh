#!/usr/bin/env bash
# Runs a test program on an X display of its own: an Xvfb server on the first free display
# number from 400 on, ended with the program. For GUI tests that must not share the pointer
# and the keyboard focus with the other tests on the test command's display. (Display 0 is
# left alone: the X libraries connect a program with an empty DISPLAY to it.)
set -uo pipefail
dir=$(mktemp -d)
server=
trap '[ -n "$server" ] && { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }; rm -rf "$dir"' EXIT
for n in $(seq 400 499); do
  [ -e "/tmp/.X$n-lock" ] && continue
  # The server writes its number to the file once it is ready, and never when another
  # server took the number first.
  : >"$dir/ready"
  Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/ready" >/dev/null 2>&1 &
  server=$!
  for _ in $(seq 200); do
    [ -s "$dir/ready" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  if [ -s "$dir/ready" ]; then
    export DISPLAY=":$n"
    "$@"
    exit
  fi
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=
done
echo "own-display: no free display from :400 to :499" >&2
exit 1
