#!/bin/sh
# expect_run.sh EXIT_STATUS PATTERN COMMAND...: runs COMMAND and passes when it exits with
# EXIT_STATUS and its output (stdout and stderr) matches the extended regular expression.
expected=$1; pattern=$2; shift 2
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne "$expected" ]; then
  echo "exit status $status, expected $expected"; exit 1
fi
printf '%s\n' "$output" | grep -Eq -- "$pattern" || { echo "output does not match: $pattern"; exit 1; }
