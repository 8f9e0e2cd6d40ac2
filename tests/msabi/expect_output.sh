#!/bin/sh
# expect_output.sh STATUS PATTERNS COMMAND...: runs COMMAND and passes when its exit status is
# STATUS ("any" for any status) and its output (stdout and stderr) holds every fixed string
# of PATTERNS (separated by "|"), except those written "!text", which must not appear.
expected=$1; patterns=$2; shift 2
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$expected" = any ]; then
  :
elif [ "$status" -ne "$expected" ]; then
  echo "exit status $status, expected $expected"; exit 1
fi
failed=0
IFS='|'
for pattern in $patterns; do
  case $pattern in
    !*) if printf '%s\n' "$output" | grep -Fq -- "${pattern#!}"; then echo "unexpected: ${pattern#!}"; failed=1; fi ;;
    *) printf '%s\n' "$output" | grep -Fq -- "$pattern" || { echo "missing: $pattern"; failed=1; } ;;
  esac
done
exit $failed
