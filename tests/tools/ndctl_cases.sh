#!/bin/sh
# ndctl_cases.sh BIN_DIR SCRATCH_DIR: ndctl's messages and its JSON as a user meets them, in a
# Wine prefix of its own (cases_common.sh). Each case runs ndctl and checks its exit status,
# lines of its output and, where it writes one, its JSON object (json_fits).
bin=$(cd "$1" && pwd); mkdir -p "$2"; scratch=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/tools/cases_common.sh"
json="$scratch/run.json"

# run NAME STATUS NDCTL_ARGS...: one ndctl run; its output in $out and $err.
run() {
  case_name=$1; want=$2; shift 2
  rm -f "$json"
  run_wine_program "$out" "$err" "$bin/ndctl.exe" "$@"
  status=$program_status
  printf -- "-- [%s] ndctl %s  ->  exit status %s\n" "$case_name" "$*" "$status"
  [ "$status" -eq "$want" ] || fail "exit status $status, expected $want"
}
has() { grep -Eq -- "$1" "$out" || fail "no line of standard output matches: $1"; }
err_has() { grep -Eq -- "$1" "$err" || fail "no line of standard error matches: $1"; }

# ---- ZorvNetDetect.dll is not beside ndctl.exe: named, and --help works without it
mkdir -p "$scratch/alone"
cp "$bin/ndctl.exe" "$scratch/alone/ndctl.exe"
case_name="help without the DLL"
run_wine_program "$out" "$err" "$scratch/alone/ndctl.exe" --help
[ $program_status -eq 0 ] && grep -q "commands:" "$out" || fail "--help did not work without the DLL"
case_name="status without the DLL"
run_wine_program "$out" "$err" "$scratch/alone/ndctl.exe" status --json-out "$(windows_path "$json")"
status=$program_status
echo "-- [$case_name] exit status $status"
[ "$status" -eq 3 ] || fail "exit status $status, expected 3"
has "load ZorvNetDetect.dll +FAILED: cannot find ZorvNetDetect.dll: put it beside ndctl.exe"
has "^FAILED at load ZorvNetDetect.dll: cannot find ZorvNetDetect.dll: put it beside ndctl.exe"
grep -q "FAILED.*FAILED" "$out" && fail "a line says FAILED twice"
json_fits "$json" ok=false exit_status=3 'failed_step="load ZorvNetDetect.dll"'

# ---- neither library: what was looked for and not found
run "no vendor library" 1 status --json-out "$(windows_path "$json")"
grep -q "^note: " "$out" && fail "the note on clearing an arming is given without the maker's library"
has "Initialize +ND_E_NO_ADAPTER \(0x80040300\)"
has "vendor library search +the maker's library: no value InstallDir under HKLM.SOFTWARE.Halvex.Wireless"
has "Broadcom's library: C:.Program Files.Broadcom.Broadcom 802.11 Network Adapter.bcmwlapiu.dll: not there"
has "^FAILED at Initialize: ND_E_NO_ADAPTER \(0x80040300\) \(exit status 1, "
json_fits "$json" ok=false exit_status=1 'failed_step="Initialize"'

mkdir -p "$maker_dir/bin"
cp "$bin/TarskApi.dll" "$maker_dir/bin/TarskApi.dll"
reg add "$maker_key" /v InstallDir /t REG_SZ /d 'C:\Program Files\Halvex\Wireless' /f
run "InstallDir without its backslash" 1 status
has "InstallDir = \"C:.Program Files.Halvex.Wireless\" names C:.Program Files.Halvex.Wirelessbin.TarskApi.dll: not there"
has "InstallDir lacks its trailing backslash, so the module loads no library from it"
has "C:.Program Files.Halvex.Wireless.bin.TarskApi.dll is there"
reg add "$maker_key" /v InstallDir /t REG_SZ /d 'C:\Program Files\Halvex\Wireless\' /f

# ---- a bad command line with --json: still one JSON object on standard output (the message
# and the usage line), the message on standard error as without it, exit status 2
for args in "--json arm 30" "--power-test=off doctor --json --seconds 3" "--json"; do
  # shellcheck disable=SC2086
  run "--json with a bad command line: $args" 2 $args
  json_fits "$out" ok=false exit_status=2 'failed_step="command line"'
  err_has "^ndctl: "
  err_has "^usage: "
done
json_fits "$out" 'command=""'
run "--json with a bad command line" 2 --json --power-test=off arm 30
json_fits "$out" 'command="arm"' 'power_test="off"'
grep -q '"error": "arm takes 2 arguments (WAIT SCAN), got 1"' "$out" || fail "the JSON object does not hold the message"
grep -q '"usage": "usage: ndctl \[options\] arm WAIT SCAN (see ndctl arm --help)"' "$out" ||
  fail "the JSON object does not hold the usage line"

# ---- a scenario the simulator cannot use: said on standard error and by status, and the
# failed deferred initialization reported as failed
echo '{"adapters": [{"net_dtect": 0}]}' > "$scratch/typo.json"
scenario "$scratch/typo.json"
told_once() {   # told_once LIBRARY: the simulator's reason is on standard error exactly once
  [ "$(grep -c "$1 (simulator): cannot use its scenario" "$err")" -eq 1 ] || fail "the simulator's reason is not told exactly once"
}
# named_before PATTERN1 PATTERN2: the first line matching PATTERN1 comes before any matching PATTERN2
named_before() {
  first=$(grep -nE -- "$1" "$out" | head -n 1 | cut -d: -f1); second=$(grep -nE -- "$2" "$out" | head -n 1 | cut -d: -f1)
  [ -n "$first" ] && [ -n "$second" ] && [ "$first" -lt "$second" ] || fail "\"$1\" is not named before \"$2\""
}
run "misspelt scenario field" 1 status --json-out "$(windows_path "$json")"
has "^note: with the maker's wireless library, initializing the module clears an armed Net Detect"
err_has "TarskApi.dll \(simulator\): cannot use its scenario: scenario file .*typo.json: adapters\[0\].net_dtect: unknown field"
told_once TarskApi.dll
has "deferred initialization +ND_E_DEFERRED_INIT_FAILED \(0x80040352\)"
has "simulator scenario +FAILED: scenario file .*typo.json: adapters\[0\].net_dtect: unknown field"
named_before "simulator scenario +FAILED" "NetDetectInitializationDone"
has "^FAILED at simulator scenario: scenario file .*typo.json: adapters\[0\].net_dtect: unknown field"
json_fits "$json" ok=false 'failed_step="simulator scenario"'
scenario "$scratch/no-such-scenario.json"
run "missing scenario file" 1 status
has "simulator scenario +FAILED: cannot open the scenario file .*no-such-scenario.json"

# ---- the module's standard-output trace on (bit 8, kept only with DebugEnabled): --json still
# prints one valid object, and the module's lines go to standard error
scenario "$root/sim/scenarios/tarsk-default.json"
reg add "$settings" /v DebugEnabled /t REG_DWORD /d 1 /f
reg add "$settings" /v LoggingEnabled /t REG_DWORD /d 8 /f
reg add "$settings" /v LoggingLevel /t REG_DWORD /d 6 /f
run "--json with the standard-output trace" 0 --json status
cp "$out" "$scratch/stdout.json"
json_fits "$scratch/stdout.json" ok=true exit_status=0 'command="status"'
err_has "Performing Library Initialize"
grep -q "Performing Library Initialize" "$out" && fail "a module line reached standard output"

# ---- Ctrl-C on a real console: the agent's ending, its own exit status, the JSON printed
# (the trace on standard error tells that the run has reached the module)
scenario "$root/sim/scenarios/tarsk-library-not-answering.json"
case_name="Ctrl-C in the wait, --json"
"$wine_run" "$bin/console_interrupt.exe" "$(windows_path "$out")" "$(windows_path "$err")" \
  "Performing Library Initialize" "$(windows_path "$bin/ndctl.exe")" --json --wait-seconds 60 status > "$scratch/ci.out" 2>&1
status=$?
echo "-- [$case_name] exit status $status"
[ "$status" -eq 130 ] || { cat "$scratch/ci.out"; fail "exit status $status, expected 130"; }
err_has "ndctl: Ctrl-C: ending the run with Uninitialize and FreeInstance"
json_fits "$out" ok=false exit_status=130 'interrupted="Ctrl-C"' 'failed_step="NetDetectInitializationDone"'
grep -q '"step": "Uninitialize"' "$out" || fail "no Uninitialize step in the JSON"
grep -q '"step": "FreeInstance"' "$out" || fail "no FreeInstance step in the JSON"
reg delete "$settings" /f

scenario "$root/sim/scenarios/tarsk-default.json"
case_name="Ctrl-C in watch"
"$wine_run" "$bin/console_interrupt.exe" "$(windows_path "$out")" "$(windows_path "$err")" \
  "SetBindEventCallback" "$(windows_path "$bin/ndctl.exe")" watch --seconds 60 \
  --json-out "$(windows_path "$json")" > "$scratch/ci.out" 2>&1
status=$?
echo "-- [$case_name] exit status $status"
[ "$status" -eq 130 ] || { cat "$scratch/ci.out"; fail "exit status $status, expected 130"; }
has "bind and unbind events +0 \(Ctrl-C after "
has "Uninitialize +S_OK"
has "FreeInstance +done"
has "^INTERRUPTED by Ctrl-C \(exit status 130, "
json_fits "$json" ok=false exit_status=130 'interrupted="Ctrl-C"' 'failed_step="bind and unbind events"'

# ---- Ctrl-C through scripts/wine-run with Wine's heap checks (its default, as docs/TOOLS.md's
# examples run the tools), where the program runs beside the script: a terminal's Ctrl-C goes
# to the whole foreground process group, and the run ends as the direct one does. The group is
# made here as a shell makes a foreground job: its own, with Ctrl-C's signal not ignored (this
# script's background jobs inherit it ignored).
case_name="Ctrl-C through wine-run"
rm -f "$out" "$err"
setsid -w env --default-signal=INT sh -c 'echo $$ > "$0"; WINEDEBUG=-all,err+heap,warn+heap exec "$1" "$2" watch --seconds 60 > "$3" 2> "$4"' \
  "$scratch/group" "$wine_run" "$bin/ndctl.exe" "$out" "$err" &
runner=$!
waited=0
until grep -q "SetBindEventCallback" "$out" 2>/dev/null || [ "$waited" -ge 600 ]; do sleep 0.1; waited=$((waited + 1)); done
/bin/kill -s INT -- "-$(cat "$scratch/group")"
wait "$runner"
status=$?
echo "-- [$case_name] exit status $status"
[ "$status" -eq 130 ] || fail "exit status $status, expected 130"
has "Uninitialize +S_OK"
has "^INTERRUPTED by Ctrl-C \(exit status 130, "
err_has "ndctl: Ctrl-C: ending the run with Uninitialize and FreeInstance"

# ---- fewer events than asked for; the time limit of the wait and the Uninitialize after it
run "fewer events" 1 watch --seconds 1 --events 1
has "bind and unbind events +0 of 1 events within 1 s"
has "^FAILED at bind and unbind events: 0 of 1 events within 1 s \(exit status 1, "
scenario "$root/sim/scenarios/tarsk-library-not-answering.json"
run "wait limit" 4 --wait-seconds 1 status --json-out "$(windows_path "$json")"
has "NetDetectInitializationDone +0 \(not done within the limit of 1 s\)"
has "Uninitialize +S_OK \(0x00000000\)  \(after [0-9]+\.[0-9] s\)"
has "^FAILED at NetDetectInitializationDone: 0 \(not done within the limit of 1 s\) \(exit status 4, [0-9]+\.[0-9] s\)"
json_fits "$json" ok=false exit_status=4 'failed_step="NetDetectInitializationDone"'

# ---- Broadcom's simulator with a scenario it cannot use: Initialize fails with its code, and
# status still names the library and the reason
reg delete "$maker_key" /f
brcm_dir="$prefix/drive_c/Program Files/Broadcom/Broadcom 802.11 Network Adapter"
mkdir -p "$brcm_dir"
cp "$bin/bcmwlapiu.dll" "$brcm_dir/bcmwlapiu.dll"
echo '{"wake_cod": 1}' > "$scratch/brcm-typo.json"
export ZORV_BRCM_SIM_SCENARIO="$(windows_path "$scratch/brcm-typo.json")"
run "Broadcom scenario typo" 1 status
has "Initialize +ERROR_BAD_CONFIGURATION \(0x0000064A\)"
has "backend +Broadcom library C:.Program Files.Broadcom.Broadcom 802.11 Network Adapter.bcmwlapiu.dll \(this repository's simulator\)"
has "simulator scenario +FAILED: scenario file .*brcm-typo.json: wake_cod: unknown field"
err_has "bcmwlapiu.dll \(simulator\): cannot use its scenario"
told_once bcmwlapiu.dll

echo
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all cases as expected"
