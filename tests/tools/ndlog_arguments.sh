#!/bin/sh
# ndlog_arguments.sh WINE_RUN NDLOG VERSION SCRATCH_DIR: ndlog's help and version go to standard
# output with exit status 0; every bad command line ends with exit status 2, nothing on
# standard output and two lines on standard error: the reason, then the usage line with a hint
# to --help (not the whole help), as ndctl prints them; "ndlog report" likewise, and a log it
# cannot read ends it before a page is written. The reasons themselves are ndlog_unit_test's;
# this checks the tool's wiring.
wine_run=$1; ndlog=$2; version=$3; scratch=$4
. "$(dirname "$0")/../../scripts/wine-program.sh"
mkdir -p "$scratch"
failures=0

run() { run_wine_program "$scratch/out" "$scratch/err" "$ndlog" "$@"; status=$program_status; }
fail() { echo "FAIL: ndlog $1"; sed 's/^/  stdout: /' "$scratch/out"; sed 's/^/  stderr: /' "$scratch/err"; failures=$((failures + 1)); }

for help in -h --help; do
  run "$help"
  if [ "$status" -eq 0 ] && grep -q '^usage: ndlog' "$scratch/out" && grep -q '^examples:' "$scratch/out" && [ ! -s "$scratch/err" ]
  then echo "ok:   ndlog $help"; else fail "$help: exit status $status, expected 0 and the help on standard output"; fi
done
run --version
if [ "$status" -eq 0 ] && [ "$(tr -d '\r' < "$scratch/out")" = "ndlog $version" ]
then echo "ok:   ndlog --version  ->  $(cat "$scratch/out")"; else fail "--version: exit status $status, expected 0 and 'ndlog $version'"; fi

bad() {   # bad PATTERN ARGS... (the reason and hint of "ndlog report" when ARGS start with it)
  pattern=$1; shift
  tool=ndlog; [ "$1" = report ] && tool="ndlog report"
  run "$@"
  if [ "$status" -eq 2 ] && [ ! -s "$scratch/out" ] && [ "$(wc -l < "$scratch/err")" -eq 2 ] &&
     head -n 1 "$scratch/err" | grep -Eq -- "^$tool: $pattern\$" &&
     tail -n 1 "$scratch/err" | grep -q "^usage: $tool .*(see $tool --help)$"
  then echo "ok:   ndlog $*  ->  $(head -n 1 "$scratch/err")"
  else fail "$*: exit status $status, expected 2, a reason matching '$pattern' and the hint"; fi
}
bad "--level 99 is out of range \(0 to 16\)"      --level 99
bad "--seconds 0 is out of range \(1 to 31536000\)"   --seconds=0
bad '--clients must be a whole number, not "many"'  --clients many
bad "unknown option --follow"                     --follow
bad 'unexpected argument "now": ndlog takes options only'  -- now
bad "no page to write: give -o FILE"              report night.log
bad "unknown option --level"                      report night.log -o night.html --level 4

# The report's help, and a log it cannot read: named, exit status 2, no page.
run report --help
if [ "$status" -eq 0 ] && grep -q '^usage: ndlog report LOG\.\.\. -o FILE$' "$scratch/out"
then echo "ok:   ndlog report --help"; else fail "report --help: exit status $status, expected 0 and its help"; fi
rm -f "$scratch/night.html"
run report "$scratch/absent.log" -o "$scratch/night.html"
if [ "$status" -eq 2 ] && grep -q '^ndlog report: cannot read .*absent.log: No such file or directory$' "$scratch/err" &&
   [ ! -e "$scratch/night.html" ]
then echo "ok:   ndlog report of a missing log"; else fail "report of a missing log: exit status $status, expected 2"; fi

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
