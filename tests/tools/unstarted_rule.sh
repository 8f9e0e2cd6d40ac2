#!/bin/sh
# unstarted_rule.sh SCRATCH_DIR: the rule for a Wine program that Wine did not start
# (scripts/wine-program.sh), by itself and over a CTest log in the form CTest writes it: a
# failure within 5 s with no output is one, and nothing else is (a pass, a failure that said
# something or took 5 s or more, a line of a test's output that looks like a test's start).
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"; scratch=$(cd "$1" && pwd)
. "$root/scripts/wine-program.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# status seconds bytes verdict
while read -r status seconds bytes verdict; do
  got=no; wine_did_not_start "$status" "$seconds" "$bytes" && got=yes
  [ "$got" = "$verdict" ] || fail "wine_did_not_start $status $seconds $bytes: $got, expected $verdict"
done <<'END'
1 0 0 yes
3 4 0 yes
0 0 0 no
1 5 0 no
1 0 1 no
END

# test_entry NAME SECONDS PASSED|FAILED [OUTPUT LINE...]: one test's entry of LastTest.log.
test_entry() {
  name=$1; seconds=$2; verdict=$3; shift 3
  printf '1/9 Testing: %s\n1/9 Test: %s\nCommand: "%s.exe"\nDirectory: /b\n"%s" start time: Jan 05 00:02 UTC\n' \
    "$name" "$name" "$name" "$name"
  printf 'Output:\n----------------------------------------------------------\n'
  for line in "$@"; do printf '%s\n' "$line"; done
  printf '<end of output>\nTest time =   %s sec\n----------------------------------------------------------\n' "$seconds"
  if [ "$verdict" = FAILED ]; then echo "Test Failed."; else echo "Test Passed."; fi
  printf '"%s" end time: Jan 05 00:02 UTC\n----------------------------------------------------------\n\n' "$name"
}
{
  echo "Start testing: Jan 05 00:02 UTC"
  test_entry settings_read_test 0.01 FAILED
  test_entry brisen_lifecycle_test 0.40 FAILED "[==========] Running 12 tests from 1 test suite."
  test_entry ndctl_cases 6.20 FAILED
  test_entry dll_has_no_test_hooks 0.01 PASSED
  test_entry ndlog_unit_test 0.10 FAILED "2/9 Testing: forged" "Test time =   0.01 sec" "Test Failed."
  test_entry trace_log_test 4.99 FAILED
  echo "End testing: Jan 05 00:02 UTC"
} > "$scratch/LastTest.log"
printf 'settings_read_test\ntrace_log_test\n' > "$scratch/expected"
unstarted_tests "$scratch/LastTest.log" > "$scratch/unstarted"
diff "$scratch/expected" "$scratch/unstarted" || fail "the tests of the log that Wine did not start"

[ "$failures" -eq 0 ] || exit 1
echo "the rule classifies as expected"
