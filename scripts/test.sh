#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build (build/) and once with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), then the fuzz targets' smoke runs (build-fuzz/).
#
# Most tests wait on a line, a timer or a child process rather than on a
# core, so ctest runs several per core, and while one build's tests run the
# next build compiles behind them at the lowest priority, on the time the
# tests leave idle (its output in <tree>/build.log, shown when it fails).
# The run ends with each phase's time and the tests that took longest
# (scripts/time-tests.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/phases.sh

jobs=$(nproc)
# Tests side by side: four a core. A test that must be alone or needs a core
# of its own says so in its properties (RUN_SERIAL, PROCESSORS,
# RESOURCE_LOCK); none needs to today.
test_jobs=${MORVA_TEST_JOBS:-$((4 * jobs))}
behind=""
trap '[ -z "$behind" ] || kill -- "-$behind" 2>/dev/null || true' EXIT

phase "packages"
bash scripts/setup-debian.sh

configure() { # TREE OPTION...
  cmake -S . -B "$1" -G Ninja -DMORVA_WERROR=ON -DMORVA_LINE_TABLES=ON "${@:2}" >/dev/null
}

run_tests() { # TREE
  ctest --test-dir "$1" -j "$test_jobs" --output-on-failure --output-junit ctest-junit.xml
}

# build_behind TREE: builds TREE in the background at the lowest priority;
# wait_behind TREE waits for it and fails the run if it failed.
build_behind() {
  # A process group of its own (job control), so that a failing run stops
  # all of it; not a session of its own, which the kernel would schedule as
  # a group of its own (autogroup), as much as the tests, whatever its nice.
  set -m
  nice -n 19 cmake --build "$1" -j "$jobs" >"$1/build.log" 2>&1 &
  behind=$!
  set +m
}
wait_behind() {
  local status=0
  wait "$behind" || status=$?
  behind=""
  if [ "$status" -ne 0 ]; then
    tail -n 80 "$1/build.log" >&2
    echo "building $1 failed (its log: $1/build.log)" >&2
    exit "$status"
  fi
}

phase "configure"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVA_BUILD_TESTS=ON -DMORVA_BUILD_BENCHMARKS=ON
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DMORVA_SANITIZE=ON -DMORVA_BUILD_TESTS=ON -DMORVA_BUILD_BENCHMARKS=OFF
source scripts/fuzz-common.sh
configure_fuzz_targets

phase "build"
cmake --build build -j "$jobs"

phase "tests (the sanitizer build behind them)"
build_behind build-asan
run_tests build
wait_behind build-asan

phase "tests with AddressSanitizer and UndefinedBehaviorSanitizer (the fuzz build behind them)"
build_behind "$fuzz_dir"
# The tests' times in the normal build, so that ctest starts the long ones
# first here too (a tree's own times replace them once it has run).
if [ ! -f build-asan/Testing/Temporary/CTestCostData.txt ] && [ -f build/Testing/Temporary/CTestCostData.txt ]; then
  mkdir -p build-asan/Testing/Temporary
  cp build/Testing/Temporary/CTestCostData.txt build-asan/Testing/Temporary/
fi
(
  # Any report aborts the test, so that it fails.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_tests build-asan
)
wait_behind "$fuzz_dir"

phase "fuzz targets: smoke runs over the seed corpus and the crash regressions"
bash scripts/fuzz-smoke.sh

phases_report
bash scripts/time-tests.sh build build-asan
