#!/usr/bin/env bash
# The main job: sets up the machine, builds, installs Inkrail into the machine root and runs
# it against the surface simulator, which plays a demo session on the three units.
#
#   ./scripts/run.sh                 Inkrail with the simulator (stop: Ctrl+C, or Quit in the
#                                    window's right-click menu)
#   ./scripts/run.sh --real [NAME]   Inkrail against a real surface port (ALSA, where
#                                    /dev/snd/seq exists), "USB Audio Device [6]" unless NAME
#   ./scripts/run.sh ferrule [ARG]   Ferrule, the package installer, on the demo packages
#                                    (stop: its close box, or Ctrl+C); ARG is its command
#                                    line's switch, e.g. -IqC:\Packages\ToolsSingleInstall.txt
#
# Without a display it runs under a private Xvfb of $INKRAIL_DEMO_SCREEN pixels (default
# 1280x1024; 1024x768 and 1920x1080 show the other layouts) for $INKRAIL_DEMO_SECONDS
# (default 15) and saves a screenshot in the machine root.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

real=0
port=""
program_name=Inkrail
program_args=()
if [ "${1:-}" = "--real" ]; then
  real=1
  port=${2:-}
elif [ "${1:-}" = "ferrule" ]; then
  program_name=Ferrule
  program_args=("${@:2}")
fi

bash scripts/setup.sh
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR=$top
# Objects built with debug information are shared between clones in other folders too.
export CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

root=${TARNHOLT_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/tarnholt/machine}
export TARNHOLT_ROOT=$root

# A private Xvfb when there is no display: $1 is the screen's size.
headless=0
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
start_private_display() {
  headless=1
  local n=90
  while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
  Xvfb :$n -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
  pids+=("$!")
  export DISPLAY=:$n
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
}
# Installs the program $1 (apps/<lower-case $1>) with its System folder into the machine
# root's "C:\Program Files\$1", which becomes $program.
install_program() {
  local build_folder
  build_folder=build/apps/$(echo "$1" | tr '[:upper:]' '[:lower:]')
  program="$root/drives/c/Program Files/$1"
  mkdir -p "$program"
  cp "$build_folder/$1" "$program/"
  rm -rf "$program/System"
  cp -r "$build_folder/System" "$program/System"
}
# Runs the installed program $1 in its folder: on the display until it ends, or under the
# private Xvfb for $2 seconds, then a screenshot in the machine root and an ordered stop.
# $3 says how to stop it.
run_program() {
  cd "$program"
  if [ "$headless" = 1 ]; then
    local shot pid
    shot="$root/$(echo "$1" | tr '[:upper:]' '[:lower:]')-screenshot.png"
    "./$1" "${program_args[@]}" &
    pid=$!
    sleep "$2"
    import -window root "$shot" 2>/dev/null || true
    kill -INT "$pid" 2>/dev/null || true
    wait "$pid" || true
    echo "No display: ran under Xvfb; screenshot in \"$shot\"."
  else
    echo "$3"
    "./$1" "${program_args[@]}"
  fi
}

if [ "$program_name" = Ferrule ]; then
  cmake --build build -j"$(nproc)" --target Ferrule
  install_program Ferrule
  # The demo packages wait in C:\Packages, where Ferrule looks when its own folder and the
  # removable drives hold no packages.
  packages="$root/drives/c/Packages"
  rm -rf "$packages"
  cp -r apps/ferrule/demo "$packages"
  [ -z "${DISPLAY:-}" ] && start_private_display 1280x1024
  echo "Ferrule runs in \"$program\"; its log is \"$program/log.txt\", its installation record is"
  echo "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnholt\\Packages in \"$root/registry.sqlite3\"."
  run_program Ferrule "${FERRULE_DEMO_SECONDS:-8}" "Stop it with its close box (top right) or with Ctrl+C."
  exit 0
fi

cmake --build build -j"$(nproc)" --target Inkrail surface-sim
install_program Inkrail

if [ -z "${DISPLAY:-}" ]; then
  screen=${INKRAIL_DEMO_SCREEN:-1280x1024}
  if ! [[ $screen =~ ^[0-9]{3,5}x[0-9]{3,5}$ ]]; then
    echo "run.sh: INKRAIL_DEMO_SCREEN must read WIDTHxHEIGHT, such as 1920x1080" >&2
    exit 2
  fi
  start_private_display "$screen"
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
run_program Inkrail "${INKRAIL_DEMO_SECONDS:-15}" "Stop it with Ctrl+C or with Quit in the window's right-click menu."
