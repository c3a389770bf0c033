#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the whole test suite; then the
# command's cases under valgrind memcheck, the whole suite again with Qt 6, under
# AddressSanitizer, and (every test that starts a thread) under ThreadSanitizer,
# and each fuzz target for a minute on its seeds. The builds are the presets of
# CMakePresets.json.
#
# A failing pass does not stop the others: every test of every pass is counted,
# and the last line says what ran, "N passed, N failed" (", N skipped" when some
# skipped themselves). The status is 1 when anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
passed=0 failed=0 skipped=0

failure() {
  failed=$((failed + 1))
  echo "test: FAILED: $*"
}

# A step that the passes after it need: its failure counts once, and it returns 1.
step() {
  if "$@"; then
    return 0
  fi
  failure "$*"
  return 1
}

# Runs a test preset and counts its tests from CTest's JUnit report: passed, skipped
# by their own word (GTEST_SKIP) or disabled, and failed, which is every other test
# (a test that could not be started is "not run" there). A CTest that fails without
# a failed test (none found, a crash of its own) counts as one failure.
tests() {
  local preset=$1 report="$results/$1.xml" status=0
  ctest --preset "$preset" -j"$jobs" --output-junit "$report" || status=$?
  if [ ! -s "$report" ]; then
    failure "ctest --preset $preset (no report; status $status)"
    return
  fi
  local total ok skips fails
  total=$(grep -c '<testcase ' "$report") || true
  ok=$(grep -c '<testcase .*status="run"' "$report") || true
  skips=$(grep -c '<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"\|<testcase .*status="disabled"' "$report") || true
  fails=$((total - ok - skips))
  passed=$((passed + ok))
  skipped=$((skipped + skips))
  failed=$((failed + fails))
  if [ "$status" != 0 ] && [ "$fails" = 0 ]; then
    failure "ctest --preset $preset (status $status)"
  fi
}

# A script that ends with its own "NAME: N passed, N failed" line.
counted() {
  local log="$results/counted.log" status=0
  "$@" 2>&1 | tee "$log" || status=$?
  local counts
  counts=$(sed -n 's/^[a-z]*: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$log" | tail -1)
  if [ -z "$counts" ]; then
    failure "$* (status $status)"
    return
  fi
  local ok fails
  read -r ok fails <<<"$counts"
  passed=$((passed + ok))
  failed=$((failed + fails))
  if [ "$status" != 0 ] && [ "$fails" = 0 ]; then
    failure "$* (status $status)"
  fi
}

if step bash scripts/setup.sh; then
  if step bash scripts/build.sh; then
    tests release
    counted bash scripts/memcheck.sh build/bin/vostrel

    # Qt 6; its host must also refuse the Qt 5 plug-in just built.
    step cmake --preset qt6 && step cmake --build --preset qt6 -j"$jobs" && tests qt6
  fi

  step cmake --preset asan && step cmake --build --preset asan -j"$jobs" && tests asan

  # The standard library's mutexes are seen by ThreadSanitizer; Qt's are not, so
  # the threads of the reader, the table writer and the command use only those.
  step cmake --preset tsan && step cmake --build --preset tsan -j"$jobs" && tests tsan

  [ -x build/bin/vostrel ] && counted bash scripts/fuzz.sh 60
fi

summary="$passed passed, $failed failed"
[ "$skipped" = 0 ] || summary+=", $skipped skipped"
echo "$summary"
[ "$failed" = 0 ]
