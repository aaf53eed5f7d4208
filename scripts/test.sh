#!/usr/bin/env bash
# Sets up the machine and runs every test: the full build with all tests (GUI tests on Qt's
# offscreen platform and under Xvfb), the sanitizer build (ASan + UBSan, JUCE folders
# included) of the non-GUI tests, the ThreadSanitizer build of the port, looper, message,
# messenger, pool, broadcaster and thread tests and of the cross-thread loop benchmark in a short
# run, and each fuzzer for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

bash scripts/setup.sh

export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR=$top
# Objects built with debug information are shared between clones in other folders too.
export CCACHE_NOHASHDIR=1
jobs=$(nproc)
fuzz_seconds=${TH_FUZZ_SECONDS:-60}
fuzz_timeout=10  # seconds one input may take
# The template fuzzers' inputs may use all the work a template is allowed: a million block
# lines, half a million views, or a third of a million templates applied to views. The fuzz
# build's instrumentation makes that last up to 30 s on an 8-core machine of 2026, and a slow
# machine may take twice that; a template that costs more than its bounds allow takes minutes.
template_fuzz_timeout=120
is_template_fuzzer() { case $1 in templateparser_fuzz | templatereader_fuzz | jucetemplates_fuzz) return 0 ;; esac; return 1; }
timeout_of() { if is_template_fuzzer "$1"; then echo "$template_fuzz_timeout"; else echo "$fuzz_timeout"; fi; }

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
  -DTH_WITH_QT=OFF -DTH_WITH_JUCE=ON -DTH_BENCHMARKS=OFF -DTH_GUI_TESTS=OFF >/dev/null
cmake --build build-asan -j"$jobs"

echo "=== thread sanitizer build (TSan; ports, loopers, messages, messengers, pools, locks, broadcasters, threads)"
tsan_tests=(core_ports_test core_loopers_test core_messages_test core_messengers_test core_pools_test core_params_test
  core_locks_test juce_broadcaster_test juce_thread_test core_looper_bench_short)
tsan_targets=(core_ports_test core_loopers_test core_messages_test core_messengers_test core_pools_test core_params_test
  core_locks_test juce_broadcaster_test juce_thread_test looper_bench)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTH_TSAN=ON \
  -DTH_WITH_QT=OFF -DTH_WITH_JUCE=OFF -DTH_BENCHMARKS=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target "${tsan_targets[@]}"

# Each fuzzer runs for a bounded time, at most one per core at a time. A failure says what
# stopped it (a crash, a timeout on one input, running out of memory or a leak) and shows
# the input it saved.
echo "=== fuzzers (${fuzz_seconds}s each, ${jobs} at a time)"
fuzz_failed=0
fuzz_names=()
run_fuzzer() {
  local exe=$1 name=$2 corpus artifacts seeds
  corpus=$top/build-fuzz/corpus/$name
  artifacts=$top/build-fuzz/artifacts/$name
  seeds=$top/tests/fuzz-seeds/$name
  [ -d "$seeds" ] || seeds=""
  mkdir -p "$corpus" "$artifacts"
  rm -f "$artifacts"/*
  # The template fuzzers reach inputs of a few KB: a template that short can nest or repeat
  # views by the hundred thousand. The picture fuzzer's inputs may hold thousands of chunks
  # beside the pixels. The others take their bound from their largest seed.
  local max_len=()
  if is_template_fuzzer "$name"; then max_len=(-max_len=16384); fi
  if [ "$name" = picture_fuzz ]; then max_len=(-max_len=65536); fi
  local rc=0
  ( cd build-fuzz && "$top/$exe" -max_total_time="$fuzz_seconds" -timeout="$(timeout_of "$name")" -rss_limit_mb=2048 \
      "${max_len[@]}" -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" ${seeds:+"$seeds"} \
      >"$top/build-fuzz/$name.log" 2>&1 ) || rc=$?
  echo "$rc" >"$top/build-fuzz/$name.status"
}
fuzz_report() {
  local name=$1 log rc
  log=build-fuzz/$name.log
  rc=$(cat "build-fuzz/$name.status" 2>/dev/null || echo 1)
  if [ "$rc" = 0 ]; then
    echo "fuzz $name: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
    return 0
  fi
  local kind="crash" input
  if grep -q 'ERROR: libFuzzer: timeout' "$log"; then
    kind="timeout (one input ran longer than $(timeout_of "$name") s)"
  elif grep -q 'ERROR: libFuzzer: out-of-memory' "$log"; then kind="out of memory"
  elif grep -q 'ERROR: LeakSanitizer' "$log"; then kind="leak"
  elif ! grep -q 'Test unit written to' "$log"; then kind="exit status $rc"
  fi
  input=$(grep -m1 -o 'Test unit written to .*' "$log" | sed 's/^Test unit written to //')
  echo "fuzz $name: FAILED: $kind${input:+, input $input ($(stat -c %s "$input" 2>/dev/null || echo '?') bytes)}"
  if [ -n "$input" ] && [ -f "$input" ]; then
    echo "--- the input (first 512 bytes):"
    head -c 512 "$input" | od -A d -t x1z -v | head -n 40
  fi
  echo "--- the end of $log:"
  tail -n 40 "$log"
  return 1
}
mapfile -t fuzzers < <(find build-fuzz/tests -type f -name '*_fuzz' -perm -u+x | sort)
# Waits name the fuzzers' own jobs: a bare wait would also wait for the Xvfb started above.
fuzz_pids=()
for f in "${fuzzers[@]}"; do
  name=$(basename "$f")
  if [ "${#fuzz_pids[@]}" -ge "$jobs" ]; then
    wait -n -p done_pid "${fuzz_pids[@]}" || true
    remaining=()
    for pid in "${fuzz_pids[@]}"; do [ "$pid" = "$done_pid" ] || remaining+=("$pid"); done
    fuzz_pids=("${remaining[@]}")
  fi
  run_fuzzer "$f" "$name" &
  fuzz_pids+=($!)
  fuzz_names+=("$name")
done
if [ "${#fuzz_pids[@]}" -gt 0 ]; then wait "${fuzz_pids[@]}" || true; fi
for name in "${fuzz_names[@]}"; do
  fuzz_report "$name" || fuzz_failed=1
done

echo "=== sanitizer tests (non-GUI, without a display: the JUCE views and controls run headless)"
env -u DISPLAY ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE gui

echo "=== thread sanitizer tests"
TSAN_OPTIONS=second_deadlock_stack=1 ctest --test-dir build-tsan --output-on-failure -j"$jobs" \
  -R "^($(IFS='|'; echo "${tsan_tests[*]}"))\$"

echo "=== all tests"
# No test is run again after a failure: a test that fails under load shows a fault.
ctest --test-dir build --output-on-failure -j"$jobs"

exit $fuzz_failed
