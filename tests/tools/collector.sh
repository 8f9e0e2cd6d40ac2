#!/bin/sh
# collector.sh WINE_RUN NDLOG NDCTL SCRATCH_DIR: ndlog serves the log pipe, a module process
# (ndctl status) traces with the default settings, and the collector shows the module's
# level-1 notice of the settings reader with its stamp, thread and level.
wine_run=$1; ndlog=$2; ndctl=$3; scratch=$4
mkdir -p "$scratch"
out="$scratch/ndlog.out"; err="$scratch/ndlog.err"
: > "$out"; : > "$err"
"$wine_run" "$ndlog" --seconds 60 > "$out" 2> "$err" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT
waited=0
until grep -q serving "$err"; do
  sleep 0.1; waited=$((waited + 1))
  [ "$waited" -lt 300 ] && kill -0 $pid 2>/dev/null || { echo "ndlog did not start"; cat "$err"; exit 1; }
done
"$wine_run" "$ndctl" status
pattern='^[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}  t:0x[0-9A-F]+  L1  OEM default registry path does not exist\.$'
waited=0
until grep -Eq "$pattern" "$out"; do
  sleep 0.1; waited=$((waited + 1))
  [ "$waited" -lt 100 ] || { echo "the collector did not show the module's line:"; cat "$err" "$out"; exit 1; }
done
cat "$out"
