#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the main job. Until the Inkrail program
# exists, the main job is its MIDI link running end to end against the surface simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR=$PWD
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
echo "=== the MIDI link against the surface simulator"
ctest --test-dir build --output-on-failure -R 'inkrail_link_(link|surface_sim|device)_test'
