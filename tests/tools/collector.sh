#!/bin/sh
# collector.sh WINE_RUN NDLOG NDCTL SCRATCH_DIR: ndlog serves the log pipe with a level filter
# and a file; a module process (ndctl status) traces with LoggingLevel 6 in the product's
# settings; the collector shows, and writes to the file (after its own date stamp), the
# settings reader's level-1 notice with its stamp, process, thread and level, and none of the
# level-6 lines that the module sent too.
wine_run=$1; ndlog=$2; ndctl=$3; scratch=$4
. "$(dirname "$0")/ndlog_start.sh"
key='HKLM\Software\Halvex\Zorv\Always Updated'
mkdir -p "$scratch"
out="$scratch/ndlog.out"; err="$scratch/ndlog.err"; file="$scratch/ndlog.file"
rm -f "$out" "$err" "$file"
. "$(dirname "$0")/../../scripts/wine-program.sh"
wine_reg add "$key" /v LoggingLevel /t REG_DWORD /d 6 /f || exit 1
trap 'kill $ndlog_pid 2>/dev/null; wait $ndlog_pid 2>/dev/null; "$wine_run" reg delete "$key" /v LoggingLevel /f >/dev/null 2>&1' EXIT
start_ndlog "$out" "$err" --seconds 60 --level 4 --out "$file"
"$wine_run" "$ndctl" status
notice='[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}  p:[0-9]+  t:0x[0-9A-F]+  L1  OEM default registry path does not exist\.$'
# The file's records start with the collector's date stamp; the screen's lines do not.
stored="^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2}  $notice"
notice="^$notice"
# The level-6 line "Performing Library Initialize" follows the notice; once the module
# process has ended, everything it sent has been read.
waited=0
until grep -Eq "$notice" "$out" && grep -Eq "$stored" "$file"; do
  sleep 0.1; waited=$((waited + 1))
  [ "$waited" -lt 100 ] || { echo "the collector did not show the module's notice:"; cat "$err" "$out"; exit 1; }
done
sleep 0.5
cat "$out"
if grep -q '  L6  ' "$out" "$file"; then echo "level-6 lines passed the filter --level 4"; exit 1; fi
