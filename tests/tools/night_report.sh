#!/bin/sh
# night_report.sh BIN_DIR SCRATCH_DIR: a night told on the maker's library simulator, in a Wine
# prefix of its own (cases_common.sh), collected by ndlog --out and turned into ndlog report's
# page, which headless Chromium opens: its DOM must hold every mark and figure of the story,
# and its screenshot stays in SCRATCH_DIR (night.png) beside the log and the page.
# The story: an arming, an arming that the power test refuses, a Net Detect wake, a packet
# wake, an unbind and a bind, and a process killed before its Uninitialize.
bin=$(cd "$1" && pwd); mkdir -p "$2"; scratch=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/tools/cases_common.sh"
ndlog="$bin/ndlog.exe"
. "$root/tests/tools/ndlog_start.sh"
log="$scratch/night.log"; page="$scratch/night.html"; dom="$scratch/night.dom.html"; shot="$scratch/night.png"
rm -f "$log" "$page" "$dom" "$shot"
command -v chromium >/dev/null || { echo "chromium is not installed (sh scripts/setup-debian.sh)"; exit 1; }

reg add "$settings" /v LoggingEnabled /t REG_DWORD /d 2 /f
reg add "$settings" /v LoggingLevel /t REG_DWORD /d 6 /f
mkdir -p "$maker_dir/bin"
cp "$bin/TarskApi.dll" "$maker_dir/bin/TarskApi.dll"
reg add "$maker_key" /v InstallDir /t REG_SZ /d 'C:\Program Files\Halvex\Wireless\' /f
start_ndlog "$scratch/ndlog.out" "$scratch/ndlog.err" --out "$(windows_path "$log")" --clients 6 --seconds 240
trap 'kill $ndlog_pid $killed_pid 2>/dev/null; sh "$root/scripts/wine-prefix.sh" end "$prefix" $?' EXIT

# step NAME STATUS NDCTL_ARGS...
step() {
  case_name=$1; want=$2; shift 2
  run_wine_program "$out" "$err" "$bin/ndctl.exe" "$@"
  echo "-- [$case_name] ndctl $*  ->  exit status $program_status"
  [ "$program_status" -eq "$want" ] || fail "exit status $program_status, expected $want"
}
scenario "$root/sim/scenarios/tarsk-default.json"
step "arm" 0 arm 30 60
step "arming refused" 1 --power-test off arm 30 60
scenario "$root/sim/scenarios/tarsk-net-detect-wake.json"
step "Net Detect wake" 0 wake-reason
scenario "$root/sim/scenarios/tarsk-packet-wake.json"
step "packet wake" 0 rw-reason
scenario "$root/sim/scenarios/tarsk-default.json"
step "unbind and bind" 0 watch --seconds 10 --events 2 --simulate unbind --simulate bind

# A process killed while it watches: once its deferred initialization is done, it is ended at
# once (TERM through scripts/wine-run), so it never reaches Uninitialize.
case_name="killed"
done_before=$(grep -c "Successful Defered Initialization" "$log")
"$wine_run" "$bin/ndctl.exe" watch --seconds 120 > "$scratch/killed.out" 2>&1 &
killed_pid=$!
waited=0
until [ "$(grep -c "Successful Defered Initialization" "$log")" -gt "$done_before" ]; do
  sleep 0.2; waited=$((waited + 1))
  [ "$waited" -lt 300 ] || { fail "the watching process's trace did not arrive"; break; }
done
sleep 0.5
kill -TERM "$killed_pid"
wait "$killed_pid" 2>/dev/null
killed_pid=
# ndlog ends once the sixth process has gone.
wait "$ndlog_pid"
ndlog_pid=

case_name="stored records"
grep -Evq '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2}  [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}  p:[0-9]+  t:0x[0-9A-F]+  L[0-9]+  ' "$log" &&
  fail "a stored record lacks the collector's date stamp: $(grep -Ev '^[0-9]{4}-' "$log" | head -n 1)"

case_name="report"
run_wine_program "$out" "$err" "$ndlog" report "$(windows_path "$log")" -o "$(windows_path "$page")"
[ "$program_status" -eq 0 ] && [ -s "$page" ] || fail "ndlog report: exit status $program_status"
grep -Eq '(src|href)=' "$page" && fail "the page refers to something outside itself"

# The page in a real browser: its DOM once its script has run, and a picture of it.
case_name="browser"
browser() {
  sandbox=; [ "$(id -u)" -eq 0 ] && sandbox=--no-sandbox
  rm -rf "$scratch/chromium-profile"
  timeout 120 chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$scratch/chromium-profile" $sandbox "$@" \
    2>> "$scratch/chromium.err"
}
browser --dump-dom "file://$page" > "$dom" || fail "chromium --dump-dom failed (chromium.err)"

# in_dom WHAT REGEX: the page as the browser holds it (on one line) has a match.
tr '\n' ' ' < "$dom" > "$dom.flat"
in_dom() { grep -Eq -- "$2" "$dom.flat" || fail "$1: nothing in the DOM matches $2"; }

# The refused arming's mark, clicked through the page's "#marks=" link: its lines show, and so
# does the picture.
refused=$(grep -Eo 'data-marks="[0-9,]+"><title>([^<]* )?arming ND_E_DEVICE_POWER_OFF' "$dom.flat" | head -n 1 |
          sed 's/data-marks="\([0-9,]*\)".*/\1/')
[ -n "$refused" ] || fail "no mark of the refused arming to open"
browser --dump-dom "file://$page#marks=$refused" | tr '\n' ' ' > "$scratch/opened.dom"
grep -Eq '<div id="details"><div class="mark-head" data-kind="arming">[^<]*arming ND_E_DEVICE_POWER_OFF[^<]*</div><pre>[^<]*L6  Net Detect:  Device power not enabled' "$scratch/opened.dom" ||
  fail "the opened mark does not show the refused arming's lines"
grep -q '<g class="m arming failed selected"' "$scratch/opened.dom" || fail "the click did not reach the refused arming's mark"
browser --window-size=1400,1250 --screenshot="$shot" "file://$page#marks=$refused" > /dev/null || fail "chromium --screenshot failed"
[ -s "$shot" ] || fail "no screenshot"
in_dom "the page's script ran" '<body data-ready="[1-9][0-9]*"'
for mark in 'Initialize' 'Uninitialize S_OK' 'arming S_OK' 'arming ND_E_DEVICE_POWER_OFF \(Device power not enabled\)' \
            'wake reason: Net Detect' 'wake reason: packet' 'bind' 'unbind' 'deferred initialization done' \
            'ended without Uninitialize'; do
  in_dom "mark $mark" "<title>([^<]* )?$mark( |</title>)"
done
# The whole log's figures, in its summary row.
sed 's/.*<tr data-process="all">//; s/<\/tr>.*//' "$dom.flat" > "$scratch/whole.row"
for figure in lines=[0-9]+ initialize=6 uninitialize=5 armings=1 refused=1 wake-net-detect=1 wake-packet=1 \
              bind=1 unbind=1 ended-without-uninitialize=1; do
  name=${figure%%=*}; value=${figure#*=}
  grep -Eq "data-figure=\"$name\">$value<" "$scratch/whole.row" ||
    fail "figure $name: not $value in $(cat "$scratch/whole.row")"
done
grep -q 'data-failure="ND_E_DEVICE_POWER_OFF"' "$scratch/whole.row" || fail "no failure ND_E_DEVICE_POWER_OFF in the summary"
in_dom "the refused arming's sentence" '<li data-process="[0-9]+">.*one arming refused: ND_E_DEVICE_POWER_OFF \(Device power not enabled\)'
in_dom "the killed process's sentence" '<li data-process="[0-9]+">.*its trace ends without Uninitialize'
in_dom "no unrecognised line" 'data-figure="unrecognised">0 lines'
[ "$failures" -eq 0 ] || { echo "$failures checks failed (log, page, DOM and screenshot in $scratch)"; exit 1; }
echo "the night's page holds every mark and figure of the story (screenshot: $shot)"
