#!/usr/bin/env bash
# Runs a build's whole ctest suite several times under load: twice as many tests at a time
# as there are cores, beside stress-ng's processor and memory workers, and lists every test
# that failed in any run, with its output. A test that passes alone but fails here waits for
# a length of time instead of for the event it needs.
#
#   scripts/load-test.sh [--keys] [BUILD_FOLDER] [RUNS] [-- CTEST_ARGS...]   (defaults: build, 5)
#
# --keys adds a neighbour on the tests' shared display that types Return and Escape every
# 40 ms into whatever window is at the screen's centre (BUILD_FOLDER/tests/support/
# th_key_neighbour): a test that a stray key can upset belongs on a display of its own.
# CTEST_ARGS go to ctest as they are, to run some tests only: -L ferrule_e2e, -R '^widgets_juce_'.
#
# Settings (environment): LOAD_CPU (stress-ng --cpu workers, default the number of cores),
# LOAD_VM (--vm workers, default 2), LOAD_VM_BYTES (memory each --vm worker keeps touching,
# default 1G), LOAD_JOBS (tests at a time, default twice the cores), LOAD_KEYS_PERIOD (the
# neighbour's milliseconds between keys, default 40). Per-run logs go to
# BUILD_FOLDER/load-test/run-N.log. Exit status 1 when any test failed in any run.
set -uo pipefail
cd "$(dirname "$0")/.."

all_args=("$@")
keys=0
if [ "${1:-}" = "--keys" ]; then
  keys=1
  shift
fi
positional=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  positional+=("$1")
  shift
done
[ "${1:-}" = "--" ] && shift
ctest_args=("$@")
if [ ${#positional[@]} -gt 2 ]; then
  echo "load-test: too many arguments (ctest's go after --): ${positional[*]}" >&2
  exit 2
fi
build=${positional[0]:-build}
runs=${positional[1]:-5}
cores=$(nproc)
jobs=${LOAD_JOBS:-$((2 * cores))}
cpu_workers=${LOAD_CPU:-$cores}
vm_workers=${LOAD_VM:-2}
vm_bytes=${LOAD_VM_BYTES:-1G}

if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "load-test: $build holds no configured build with tests" >&2
  exit 2
fi
case $runs in '' | *[!0-9]* | 0)
  echo "load-test: the number of runs must be a positive whole number, not '$runs'" >&2
  exit 2
  ;;
esac

# GUI tests need a display: without one, the script runs again on a private Xvfb.
if [ -z "${DISPLAY:-}" ]; then
  exec bash tests/support/own-display.sh bash scripts/load-test.sh "${all_args[@]}"
fi

neighbour=$build/tests/support/th_key_neighbour
if ((keys)) && [ ! -x "$neighbour" ]; then
  echo "load-test: --keys needs $neighbour (cmake --build $build --target th_key_neighbour)" >&2
  exit 2
fi

if ! command -v stress-ng >/dev/null; then
  echo "load-test: installing stress-ng"
  sudo=""
  if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends stress-ng >/dev/null || {
    echo "load-test: stress-ng could not be installed" >&2
    exit 2
  }
fi

logs=$build/load-test
mkdir -p "$logs"
rm -f "$logs"/run-*.log "$logs"/run-*.failed "$logs"/keys-*.log

stress_pid=""
keys_pid=""
stop_load() {
  if [ -n "$keys_pid" ]; then
    kill -TERM "$keys_pid" 2>/dev/null
    wait "$keys_pid" 2>/dev/null
    keys_pid=""
  fi
  if [ -n "$stress_pid" ]; then
    # stress-ng leads a process group of its own (setsid): its workers end with it.
    kill -TERM -- "-$stress_pid" 2>/dev/null || kill -TERM "$stress_pid" 2>/dev/null
    wait "$stress_pid" 2>/dev/null
    stress_pid=""
  fi
}
trap stop_load EXIT
trap 'exit 130' INT TERM

echo "load-test: $runs run(s) of $build's tests${ctest_args[*]:+ (ctest ${ctest_args[*]})}, $jobs at a time, beside stress-ng --cpu $cpu_workers --vm $vm_workers --vm-bytes $vm_bytes$( ((keys)) && echo " and keys typed every ${LOAD_KEYS_PERIOD:-40} ms") (display $DISPLAY)"
declare -A failed_in=()
order=()
for run in $(seq "$runs"); do
  log=$logs/run-$run.log
  # The load is bounded in time too, should this script be killed without its trap.
  setsid stress-ng --cpu "$cpu_workers" --vm "$vm_workers" --vm-bytes "$vm_bytes" --timeout 2h --quiet \
    >"$logs/stress-$run.log" 2>&1 &
  stress_pid=$!
  if ((keys)); then
    "$neighbour" "${LOAD_KEYS_PERIOD:-40}" >"$logs/keys-$run.log" 2>&1 &
    keys_pid=$!
  fi
  start=$(date +%s)
  ctest --test-dir "$build" --output-on-failure -j"$jobs" "${ctest_args[@]}" >"$log" 2>&1
  rc=$?
  seconds=$(($(date +%s) - start))
  stop_load
  # ctest's closing list: "<tab>  12 - name (Failed)", possibly followed by labels.
  sed -n '/^The following tests FAILED:/,$p' "$log" | sed -nE 's/^[[:space:]]+[0-9]+ - ([^ ]+) \(.*/\1/p' \
    >"$logs/run-$run.failed"
  count=$(wc -l <"$logs/run-$run.failed")
  if [ "$rc" != 0 ] && [ "$count" = 0 ]; then
    echo "run $run: ctest ended with status $rc without naming a failed test (see $log)"
    echo "(ctest itself, status $rc)" >"$logs/run-$run.failed"
    count=1
  fi
  typed=""
  ((keys)) && typed=" ($(tail -n 1 "$logs/keys-$run.log" 2>/dev/null))"
  echo "run $run: ${seconds}s, $count failed$( ((count)) && echo ": $(paste -sd' ' "$logs/run-$run.failed")")$typed"
  while read -r name; do
    [ -n "$name" ] || continue
    [ -n "${failed_in[$name]:-}" ] || order+=("$name")
    failed_in[$name]="${failed_in[$name]:-}${failed_in[$name]:+, }$run"
  done <"$logs/run-$run.failed"
done

if ((${#order[@]} == 0)); then
  echo "load-test: no test failed in $runs run(s)"
  exit 0
fi

echo
echo "=== output of each failure"
for run in $(seq "$runs"); do
  while read -r name; do
    [ -n "$name" ] || continue
    case $name in "(ctest"*) continue ;; esac
    echo "--- $name, run $run ($logs/run-$run.log):"
    # The test's block: from its result line to the next result line or the closing summary.
    awk -v name="$name" '
      $0 ~ /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { inside = (index($0, " " name " ") > 0) }
      $0 ~ /^[0-9]+% tests passed/ { inside = 0 }
      inside && $0 !~ /^ +Start +[0-9]+: / { print }
    ' "$logs/run-$run.log" | head -n 300
  done <"$logs/run-$run.failed"
done

echo
echo "=== tests that failed (name: runs)"
for name in "${order[@]}"; do echo "$name: ${failed_in[$name]}"; done
exit 1
