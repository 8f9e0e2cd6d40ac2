#!/bin/sh
# collector_many.sh WINE_RUN NDLOG MODULE_BURST SCRATCH_DIR: ndlog serves the log pipe while 32
# module processes start at once, each tracing 2 x LINES lines from two threads. Every line of
# every process must be shown whole, under the process id that sent it, and ndlog must end on
# --clients 32 once they have all come and gone. A line the module's writer gave up (the pipe
# did not take it within the writer's wait, as on a starved machine: by design) is not asked
# of the collector; each process reports how many it gave up, and every other line must be
# there.
wine_run=$1; ndlog=$2; burst=$3; scratch=$4
. "$(dirname "$0")/ndlog_start.sh"
. "$(dirname "$0")/../../scripts/wine-program.sh"
processes=32; lines=40
mkdir -p "$scratch"
out="$scratch/ndlog.out"; err="$scratch/ndlog.err"
rm -f "$out" "$err" "$scratch"/burst.* "$scratch"/status.* "$scratch"/failed.*
trap 'kill $ndlog_pid 2>/dev/null; wait $ndlog_pid 2>/dev/null' EXIT
start_ndlog "$out" "$err" --clients "$processes" --seconds 240

launch() {  # one module process; its exit status and seconds in status.N
  started=$(date +%s)
  "$wine_run" "$burst" "$lines" > "$scratch/burst.$1" 2>&1
  echo "$? $(( $(date +%s) - started ))" > "$scratch/status.$1"
}
i=1; pids=
while [ "$i" -le "$processes" ]; do launch "$i" & pids="$pids $!"; i=$((i + 1)); done
wait $pids
# A module process that Wine did not start (wine_did_not_start) never reached the pipe: it is
# started once more, and named.
i=1; relaunched=
while [ "$i" -le "$processes" ]; do
  read -r status seconds < "$scratch/status.$i"
  if wine_did_not_start "$status" "$seconds" "$(wc -c < "$scratch/burst.$i")"; then
    relaunched="$relaunched $i"; cp "$scratch/burst.$i" "$scratch/failed.$i"; launch "$i"
  fi
  i=$((i + 1))
done
[ -z "$relaunched" ] || echo "module processes that did not start and were started again:$relaunched"
cat "$scratch"/burst.* | grep -c done | grep -qx "$processes" || { echo "not every module process ran:"; cat "$scratch"/burst.*; exit 1; }

waited=0
while kill -0 $ndlog_pid 2>/dev/null; do
  sleep 0.1; waited=$((waited + 1))
  [ "$waited" -lt 600 ] || { echo "ndlog did not see $processes module processes come and go"; break; }
done

# One record per shown line: "hh:mm:ss:mmm  p:PID  t:0xT  L6  burst p=PID t=K n=NNN xxx...".
awk -v processes="$processes" -v lines="$lines" '
  FILENAME != out && $1 == "burst" && $3 == "done" {
    givenUp[$2] = $4 + 0; given += $4
    if ($5 !~ /^joined\r?$/) { print "process " $2 ": its writer never joined the pipe (no free instance within its wait)"; bad++ }
    next
  }
  FILENAME != out { next }
  /burst p=/ {
    ok = ($1 ~ /^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]:[0-9][0-9][0-9]$/ && $2 ~ /^p:[0-9]+$/ &&
          $3 ~ /^t:0x[0-9A-F]+$/ && $4 == "L6" && $5 == "burst" && NF == 9)
    sender = substr($2, 3); named = substr($6, 3); thread = substr($7, 3); n = substr($8, 3) + 0
    expected = (n * 37 + thread * 11) % 300 + 1
    if (!ok || sender != named || $9 !~ /^x+$/ || length($9) != expected) { print "bad line: " $0; bad++; next }
    if (seen[sender, thread, n]++) { print "line twice: " $0; bad++ }
    count[sender]++
  }
  END {
    for (p in givenUp) {
      if (count[p] + givenUp[p] != 2 * lines) {
        print "process " p ": " count[p] + 0 " of " 2 * lines " lines shown, " givenUp[p] " given up by the module"; bad++
      }
      if (count[p] > 0) senders++
      if (givenUp[p] < 2 * lines) sending++
    }
    print senders + 0 " processes shown, " processes " started, " given + 0 " lines given up by the modules"
    if (senders != sending || length(givenUp) != processes) bad++
    exit bad > 0
  }' out="$out" "$scratch"/burst.* "$out" || { echo "== ndlog:"; cat "$err"; exit 1; }
