# test-summary.sh: sourced by scripts/test.sh; the end of its output. One line per suite (a
# CTest preset) with its counts, the tests that failed and those run once more, then the
# closing line "N passed, N failed" over every suite.
#   summary_start FILE SUITE...        the suites in their order; FILE keeps what they gave
#   summary_suite SUITE OUTPUT [RERUN_OUTPUT RERUN_NAMES]
#                                      after a suite's last ctest: OUTPUT is what its ctest
#                                      printed; with a re-run, RERUN_OUTPUT is what the re-run
#                                      printed and RERUN_NAMES the tests it ran again, one a line
#   summary_print [EXIT_STATUS]        the lines; a suite without a result is "not run", and a
#                                      failing exit status without a failed test is told
summary_start() {
  summary_file=$1; shift
  summary_suites="$*"
  : > "$summary_file"
}

# ctest_counts OUTPUT: "TOTAL FAILED" from CTest's "NN% tests passed, F tests failed out of T";
# nothing when it has no such line.
ctest_counts() {
  sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\2 \1/p' "$1" | tail -n 1
}
# ctest_failed OUTPUT: the names under "The following tests FAILED:", joined by ", ".
ctest_failed() {
  sed -n '/^The following tests FAILED:/,/^[^[:space:]]/s/^[[:space:]][[:space:]]*[0-9][0-9]* - \(.*\) ([^)]*)$/\1/p' "$1" |
    paste -sd, - | sed 's/,/, /g'
}

summary_suite() {
  suite=$1; output=$2
  counts=$(ctest_counts "$output")
  if [ -z "$counts" ]; then
    if grep -q "No tests were found" "$output"; then counts="0 0"; else
      echo "$suite	none	0	0		" >> "$summary_file"; return 0
    fi
  fi
  total=${counts% *}; failed=${counts#* }
  names=$(ctest_failed "$output")
  reruns=
  if [ $# -ge 4 ]; then
    # The re-run decides for the tests it ran again.
    recounts=$(ctest_counts "$3")
    failed=${recounts#* }; [ -n "$recounts" ] || failed=$(grep -c . "$4")
    names=$(ctest_failed "$3")
    reruns=$(paste -sd, "$4" | sed 's/,/, /g')
  fi
  printf '%s\tdone\t%s\t%s\t%s\t%s\n' "$suite" "$((total - failed))" "$failed" "$names" "$reruns" >> "$summary_file"
}

summary_print() {
  passed_all=0; failed_all=0
  echo "== summary"
  for suite in $summary_suites; do
    line=$(grep "^$suite	" "$summary_file" | tail -n 1)
    if [ -z "$line" ]; then echo "$suite: not run"; continue; fi
    state=$(printf '%s' "$line" | cut -f2)
    if [ "$state" = none ]; then echo "$suite: no result (its ctest printed no count)"; continue; fi
    passed=$(printf '%s' "$line" | cut -f3); failed=$(printf '%s' "$line" | cut -f4)
    names=$(printf '%s' "$line" | cut -f5); reruns=$(printf '%s' "$line" | cut -f6)
    text="$suite: $passed passed, $failed failed"
    [ -z "$names" ] || text="$text: $names"
    [ -z "$reruns" ] || text="$text; run once more (Wine did not start them): $reruns"
    echo "$text"
    passed_all=$((passed_all + passed)); failed_all=$((failed_all + failed))
  done
  if [ "${1:-0}" -ne 0 ] && [ "$failed_all" -eq 0 ]; then
    echo "the test command stopped before its tests were done (exit status $1)"
  fi
  echo "$passed_all passed, $failed_all failed"
}
