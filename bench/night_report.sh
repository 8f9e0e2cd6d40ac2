#!/bin/sh
# The report's speed on a long night (not a test): makes a collector log of LINES records
# (default 100000) by repeating a seed log (default: the one the test ndlog_night_report
# collected) five minutes apart, as the same ZORV_BENCH_AGENTS (default 8) sets of processes
# over and over (long-lived agents; 0: new processes every time), then times `ndlog report` on it under
# Wine and the page's opening in headless Chromium (its DOM once its script has run).
#   sh bench/night_report.sh [LINES [SEED_LOG]]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
lines=${1:-100000}
seed=${2:-build/tests/tools/night_report/night.log}
[ -s "$seed" ] || { echo "no seed log $seed: run ctest --preset mingw -R ndlog_night_report first"; exit 1; }
work=build/bench-night
mkdir -p "$work"
log="$work/night-$lines.log"

agents=${ZORV_BENCH_AGENTS:-8}
# Each copy: process ids moved up by 10000 per set, times by the seed's span plus 5 minutes.
awk -v want="$lines" -v agents="$agents" '
  function ms(stamp) { return ((substr(stamp, 12, 2) * 60 + substr(stamp, 15, 2)) * 60 + substr(stamp, 18, 2)) * 1000 + substr(stamp, 21, 3) }
  { seed[n++] = $0; t = ms($1); if (n == 1 || t < first) first = t; if (t > last) last = t }
  END {
    cycle = last - first + 300000
    for (copy = 0; written < want; copy++) {
      for (i = 0; i < n && written < want; i++) {
        line = seed[i]
        t = ms(line) - first + copy * cycle + 3600000
        day = int(t / 86400000); t -= day * 86400000
        stamp = sprintf("2027-01-%02dT%02d:%02d:%02d.%03d+00:00", 4 + day, int(t / 3600000), int(t / 60000) % 60, int(t / 1000) % 60, t % 1000)
        match(line, /  p:[0-9]+  /)
        pid = substr(line, RSTART + 4, RLENGTH - 6) + (agents > 0 ? copy % agents : copy) * 10000
        print stamp substr(line, 30, RSTART - 30) "  p:" pid substr(line, RSTART + RLENGTH - 2)
        written++
      }
    }
  }' "$seed" > "$log"
echo "log: $log, $(wc -l < "$log") records, $(du -h "$log" | cut -f1)"

prefix="$root/build/wineprefix"
sh scripts/wine-prefix.sh start "$prefix"
trap 'sh scripts/wine-prefix.sh stop "$prefix"' EXIT INT TERM
page="$work/night-$lines.html"
start=$(date +%s%N)
WINEPREFIX="$prefix" WINEDEBUG=-all /usr/lib/wine/wine64 build/bin/ndlog.exe report "$log" -o "$page"
end=$(date +%s%N)
echo "ndlog report: $(( (end - start) / 1000000 )) ms for $lines records; page $(du -h "$page" | cut -f1)"

sandbox=; [ "$(id -u)" -eq 0 ] && sandbox=--no-sandbox
rm -rf "$work/chromium-profile"
start=$(date +%s%N)
timeout 300 chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$work/chromium-profile" $sandbox \
  --dump-dom "file://$root/$page" 2>/dev/null | grep -o 'data-ready="[0-9]*"' | head -n 1
end=$(date +%s%N)
echo "chromium: the page loaded and its script ran in $(( (end - start) / 1000000 )) ms (browser start included)"
