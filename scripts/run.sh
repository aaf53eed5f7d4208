#!/usr/bin/env bash
# The main job: sets up the machine, builds, installs Inkrail into the machine root and runs
# it against the surface simulator, which plays a demo session on the three units.
#
#   ./scripts/run.sh                 Inkrail with the simulator (stop: Ctrl+C, or Quit in the
#                                    window's right-click menu)
#   ./scripts/run.sh --real [NAME]   Inkrail against a real surface port (ALSA, where
#                                    /dev/snd/seq exists), "USB Audio Device [6]" unless NAME
#
# Without a display it runs under a private Xvfb of $INKRAIL_DEMO_SCREEN pixels (default
# 1280x1024; 1024x768 and 1920x1080 show the other layouts) for $INKRAIL_DEMO_SECONDS
# (default 15) and saves a screenshot in the machine root.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

real=0
port=""
if [ "${1:-}" = "--real" ]; then
  real=1
  port=${2:-}
fi

bash scripts/setup.sh
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR=$top
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target Inkrail surface-sim

root=${TARNHOLT_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/tarnholt/machine}
export TARNHOLT_ROOT=$root
program="$root/drives/c/Program Files/Inkrail"
mkdir -p "$program"
cp build/apps/inkrail/Inkrail "$program/"
rm -rf "$program/System"
cp -r build/apps/inkrail/System "$program/System"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  n=90
  while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
  screen=${INKRAIL_DEMO_SCREEN:-1280x1024}
  if ! [[ $screen =~ ^[0-9]{3,5}x[0-9]{3,5}$ ]]; then
    echo "run.sh: INKRAIL_DEMO_SCREEN must read WIDTHxHEIGHT, such as 1920x1080" >&2
    exit 2
  fi
  Xvfb :$n -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
  pids+=("$!")
  export DISPLAY=:$n
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
fi

if [ "$real" = 0 ]; then
  build/tools/surface-sim/surface-sim --root "$root" --scenario tools/surface-sim/demo.scenario --loop \
    --interval 40 >"$root/surface-sim.log" 2>&1 &
  pids+=("$!")
  sleep 0.3
elif [ -n "$port" ]; then
  export INKRAIL_MIDI_PORT=$port
fi

echo "Inkrail runs in \"$program\"; its log is \"$program/log.txt\", its settings are in"
echo "\"$root/registry.sqlite3\" and \"${XDG_CONFIG_HOME:-$HOME/.config}/Tarnholt/Inkrail.ini\"."
cd "$program"
if [ "$headless" = 1 ]; then
  ./Inkrail &
  ink=$!
  sleep "${INKRAIL_DEMO_SECONDS:-15}"
  import -window root "$root/inkrail-screenshot.png" 2>/dev/null || true
  kill -INT "$ink" 2>/dev/null || true
  wait "$ink" || true
  echo "No display: ran under Xvfb; screenshot in \"$root/inkrail-screenshot.png\"."
else
  echo "Stop it with Ctrl+C or with Quit in the window's right-click menu."
  ./Inkrail
fi
