#!/bin/sh
# test_summary.sh SCRATCH_DIR: the summary that ends scripts/test.sh (scripts/test-summary.sh),
# from CTest outputs as CTest prints them: a line per suite with its counts, its failed tests
# and its re-runs (a re-run decides for the tests it ran again), "not run" for a suite the run
# did not reach, and last the closing line "N passed, N failed" over every suite.
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"; scratch=$(cd "$1" && pwd)
. "$root/scripts/test-summary.sh"

# ctest_output FILE TOTAL FAILED_NAMES...: what ctest prints at its end.
ctest_output() {
  file=$1; total=$2; shift 2
  failed=$#
  {
    echo "      Start  1: first_test"
    echo "1/$total Test  #1: first_test ..................   Passed    0.10 sec"
    echo
    echo "$(( (total - failed) * 100 / (total > 0 ? total : 1) ))% tests passed, $failed tests failed out of $total"
    echo
    echo "Total Test time (real) =   1.00 sec"
    if [ "$failed" -gt 0 ]; then
      echo
      echo "The following tests FAILED:"
      n=10; for name in "$@"; do printf '\t %d - %s (Failed)\n' "$n" "$name"; n=$((n + 1)); done
      echo "Errors while running CTest"
    fi
  } > "$file"
}

summary_start "$scratch/summary.txt" mingw mingw-clang host host-tsan
ctest_output "$scratch/mingw" 420 ndctl_cases demo
ctest_output "$scratch/mingw.rerun" 2 demo
printf 'ndctl_cases\ndemo\n' > "$scratch/mingw.reruns"
summary_suite mingw "$scratch/mingw" "$scratch/mingw.rerun" "$scratch/mingw.reruns"
ctest_output "$scratch/clang" 12
summary_suite mingw-clang "$scratch/clang"
ctest_output "$scratch/host" 160 settings_read_test
summary_suite host "$scratch/host"
summary_print 1 > "$scratch/printed"

cat > "$scratch/expected" <<'END'
== summary
mingw: 419 passed, 1 failed: demo; run once more (Wine did not start them): ndctl_cases, demo
mingw-clang: 12 passed, 0 failed
host: 159 passed, 1 failed: settings_read_test
host-tsan: not run
590 passed, 2 failed
END
failures=0
if ! diff "$scratch/expected" "$scratch/printed"; then echo "FAIL: the summary of a run with failures and re-runs"; failures=$((failures + 1)); fi

# A re-run that passes; a selection that matches nothing; a run that stopped before its tests.
summary_start "$scratch/summary.txt" mingw host
ctest_output "$scratch/mingw" 3 ndctl_cases
ctest_output "$scratch/mingw.rerun" 1
printf 'ndctl_cases\n' > "$scratch/mingw.reruns"
summary_suite mingw "$scratch/mingw" "$scratch/mingw.rerun" "$scratch/mingw.reruns"
echo "No tests were found!!!" > "$scratch/host"
summary_suite host "$scratch/host"
summary_print 0 > "$scratch/printed"
printf '%s\n' "== summary" "mingw: 3 passed, 0 failed; run once more (Wine did not start them): ndctl_cases" \
  "host: 0 passed, 0 failed" "3 passed, 0 failed" > "$scratch/expected"
if ! diff "$scratch/expected" "$scratch/printed"; then echo "FAIL: the summary of a passing re-run"; failures=$((failures + 1)); fi

summary_start "$scratch/summary.txt" mingw host
summary_print 2 > "$scratch/printed"
printf '%s\n' "== summary" "mingw: not run" "host: not run" \
  "the test command stopped before its tests were done (exit status 2)" "0 passed, 0 failed" > "$scratch/expected"
if ! diff "$scratch/expected" "$scratch/printed"; then echo "FAIL: the summary of a run that stopped early"; failures=$((failures + 1)); fi

[ "$failures" -eq 0 ] || exit 1
echo "the summaries are as expected"
