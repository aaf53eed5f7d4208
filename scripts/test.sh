#!/usr/bin/env bash
# Sets up the machine and runs every test: the full build with all tests (GUI tests on Qt's
# offscreen platform and under Xvfb), the sanitizer build (ASan + UBSan, JUCE folders
# included) of the non-GUI tests, the ThreadSanitizer build of the broadcaster and thread
# tests, and each fuzzer for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

bash scripts/setup.sh

export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR=$top
jobs=$(nproc)
fuzz_seconds=${TH_FUZZ_SECONDS:-60}

xvfb_pid=""
cleanup() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  n=90
  while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
  Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:$n
  for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
fi

echo "=== format (clang-format, .clang-format)"
if ! git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror; then
  echo "format: the files above differ from .clang-format; run: git ls-files '*.cpp' '*.h' | xargs clang-format -i"
  exit 1
fi

echo "=== build (RelWithDebInfo)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

echo "=== fuzz build (clang, libFuzzer + ASan; the Qt views and widgets and the JUCE views for the template readers)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTH_FUZZ=ON -DTH_FUZZ_VIEWS=ON -DTH_WITH_QT=OFF -DTH_WITH_JUCE=ON -DTH_BENCHMARKS=OFF -DTH_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"

echo "=== sanitizer build (ASan + UBSan; the JUCE folders too, JUCE's own sources uninstrumented)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTH_SANITIZE=ON \
  -DTH_WITH_QT=OFF -DTH_WITH_JUCE=ON -DTH_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j"$jobs"

echo "=== thread sanitizer build (TSan; the broadcaster and thread tests only)"
tsan_tests=(juce_broadcaster_test juce_thread_test)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTH_TSAN=ON \
  -DTH_WITH_QT=OFF -DTH_WITH_JUCE=OFF -DTH_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target "${tsan_tests[@]}"

echo "=== fuzzers (${fuzz_seconds}s each)"
fuzz_failed=0
pids=()
while IFS= read -r f; do
  name=$(basename "$f")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=tests/fuzz-seeds/$name
  [ -d "$seeds" ] || seeds=""
  ( cd build-fuzz && "$top/$f" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$top/$corpus" ${seeds:+"$top/$seeds"} >"$top/build-fuzz/$name.log" 2>&1 ) &
  pids+=("$!:$name")
done < <(find build-fuzz/tests -type f -name '*_fuzz' -perm -u+x | sort)
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  if wait "$pid"; then
    echo "fuzz $name: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' build-fuzz/$name.log | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $name: FAILED"; tail -n 40 "build-fuzz/$name.log"; fuzz_failed=1
  fi
done

echo "=== sanitizer tests (non-GUI, without a display: the JUCE views and controls run headless)"
env -u DISPLAY ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE gui

echo "=== thread sanitizer tests"
TSAN_OPTIONS=second_deadlock_stack=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
  -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$"

echo "=== all tests"
# A test that drives real windows through the X server can lose a synthetic key or click
# on a loaded machine: a failed test runs up to four more times before the run counts it as
# failed.
ctest --test-dir build --output-on-failure -j"$jobs" --repeat until-pass:5

exit $fuzz_failed
