#!/bin/sh
# check_library_cases.sh BIN_DIR SCRATCH_DIR: `ndctl check-library` against a table of libraries
# in a Wine prefix of its own (cases_common.sh): both simulators as they ship pass every check,
# and each row, a simulator rule or variant that breaks one assumption of the module, gives its
# one check that verdict and no other check a failure or a warning. Each run's JSON object
# (--json-out) must fit ndctl's schema with that check's status and the exit status.
bin=$(cd "$1" && pwd); mkdir -p "$2"; scratch=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/tools/cases_common.sh"
json="$scratch/check.json"
install_dir='C:\Program Files\Halvex\Wireless\'
broadcom_dir="$prefix/drive_c/Program Files/Broadcom/Broadcom 802.11 Network Adapter"
maker_library() { mkdir -p "$maker_dir/bin"; cp "$bin/$1" "$maker_dir/bin/TarskApi.dll"; }
checks="exports|adapter list|list memory|support|wake data|latency|events|arming|lifecycle|boundary"

# check NAME EXIT_STATUS CHECK STATUS PATTERN [OPTIONS...]: one run; CHECK has STATUS (pass,
# warn, fail) and a line matching PATTERN; every other check passes or is not applicable.
# CHECK "-" with STATUS pass: every check passes.
check() {
  case_name=$1; want=$2; name=$3; status=$4; pattern=$5; shift 5
  rm -f "$json"
  run_wine_program "$out" "$err" "$bin/ndctl.exe" check-library --json-out "$(windows_path "$json")" "$@"
  printf -- "-- [%s] exit status %s\n" "$case_name" "$program_status"
  [ "$program_status" -eq "$want" ] || fail "exit status $program_status, expected $want"
  grep -Eq -- "$pattern" "$out" || fail "no line of standard output matches: $pattern"
  others=$(grep -E "^  ($checks) +(FAIL|warn) " "$out" | grep -Ev "^  $name +(FAIL|warn) ")
  [ -z "$others" ] || fail "another check failed or warned: $others"
  if [ "$name" = - ]; then
    grep -Eq "^ok: [0-9]+ of [0-9]+ checks passed \(exit status 0, " "$out" || fail "not every check passed"
    json_fits "$json" "exit_status=$want"
  else
    json_fits "$json" "exit_status=$want" "check:$name=\"$status\""
  fi
}
rule() { printf '%s\n' "$2" > "$scratch/$1.json"; scenario "$scratch/$1.json"; }

# ---- the maker's simulator as it ships, then one broken assumption per row
maker_library TarskApi.dll
reg add "$maker_key" /v InstallDir /t REG_SZ /d "$install_dir" /f
scenario "$root/sim/scenarios/tarsk-default.json"
check "the maker's simulator" 0 - pass "^  events +pass +registration 0; 2 deliveries on thread [0-9]+, [0-9]+ \(the call thread [0-9]+\)"
grep -Eq "^ +the deregistration returns while a callback is still in flight$" "$out" ||
  fail "the deregistration is not said to leave a callback in flight"
rule waits '{"faults": {"DeregisterHalvexCallback": {"wait_for_callbacks": true}}}'
check "a deregistration that waits for a callback in flight" 0 - pass "^ +the deregistration waits for a callback in flight$"
scenario "$root/sim/scenarios/tarsk-default.json"
check "the maker's simulator, armed" 0 - pass "^  arming +pass +adapter 1: armed \(wait 1 s, scan 10 s\) 0, cleared 0$" --arm
grep -q "^note: --arm: this run arms Net Detect" "$out" || fail "it does not say first that it will arm"
rule count '{"list_count": 25}'
check "Count above the bound" 1 "adapter list" fail "^  adapter list +FAIL +Count 25 \(bound 20\)"
grep -q "module: it refuses such a list: ND_E_BAD_DATA, the agent sees no adapter" "$out" ||
  fail "it does not say what the module does with such a list"
rule support '{"adapters": [{"net_detect": 2}]}'
check "a support answer of 2" 0 support warn "^  support +warn +adapter 1: WifiIsNetDetectSupported 2,"
rule caller '{"faults": {"WifiGetAdapterList": {"event_on_caller": 259}}}'
check "an event on the calling thread" 1 events fail "^  events +FAIL .*; 1 on the call thread, inside a call$"
rule late '{"faults": {"DeregisterHalvexCallback": {"keep_callback": true}}}'
check "a callback after the deregistration" 1 events fail "^  events +FAIL .*; 1 after the deregistration had returned$"
rule kept '{"faults": {"FreeListMemory": {"keep_memory": true}}}'
check "a list never given back" 1 "list memory" fail "^  list memory +FAIL +200 list/free cycles: .*the simulator's lists outstanding 200;"
rule slow '{"faults": {"GetRadioState": {"delay_ms": 1100, "calls": 1}}}'
check "a slow entry point" 0 latency warn "^ +GetRadioState: median [0-9.]+ ms, worst 1\.[0-9] s$"
rule limit '{"faults": {"GetHwRadioState": {"delay_ms": 10300, "calls": 1}}}'
check "an entry point beyond the limit" 1 latency fail "^ +GetHwRadioState: median [0-9.]+ ms, worst 10\.[0-9] s, 1 past the limit$"
rule packet '{"wake": {"code": 11, "packet_length": 70000}}'
check "a wake record longer than the bound" 1 "wake data" fail "^  wake data +FAIL +header 145/8: WakeCode 11, PacketLength 70000 \(bound 65535\)"
rule thread '{"faults": {"WifiGetAdapterList": {"leave_thread": true, "calls": 1}}}'
check "a thread left after the unload" 1 lifecycle fail "^  lifecycle +FAIL .*; after the unload [12] threads left \([0-9, ]+\)$"
rule throws '{"throw": {"GetAdapterState": "thrown by the library"}}'
check "an entry point that throws" 1 boundary fail "^  boundary +FAIL +an exception came out of GetAdapterState "
# an exception that nothing catches ends the run with its report, as it would end the agent's process
rule escapes '{"throw_microsoft": {"GetAdapterState": 5}}'
check "an exception that nothing catches" 1 boundary fail \
  "^  boundary +FAIL +exception 0xE06D7363 came out of the library during the latency check, and nothing caught it$"
scenario "$root/sim/scenarios/tarsk-default.json"
maker_library TarskApi_without_GetRadioState.dll
check "a required entry point missing" 1 exports fail "^  exports +FAIL +20 of 21 entry points; required and missing: GetRadioState$"
grep -Eq "^  events +n/a +the module does not load this library$" "$out" || fail "the later checks are not said to be not applicable"
maker_library TarskApi_without_RemoteWake.dll
check "the optional entry points missing" 0 exports warn \
  "^  exports +warn +17 of 21 entry points; optional and missing: WifiIsRemoteWakeSupported, "
maker_library TarskApi_with_dependency.dll
check "a library that does not load" 3 exports fail "^  exports +FAIL +.*TarskApi.dll does not load: "
grep -Eq "^ +it imports TarskDependency.dll, which is found nowhere$" "$out" || fail "the missing DLL is not named"
maker_library TarskApi.dll

# ---- Broadcom's simulator at its fixed path: the module's choice once the maker's is not installed
reg delete "$maker_key" /f
mkdir -p "$broadcom_dir"
cp "$bin/bcmwlapiu.dll" "$broadcom_dir/bcmwlapiu.dll"
export ZORV_BRCM_SIM_SCENARIO="$(windows_path "$root/sim/scenarios/brcm-default.json")"
check "Broadcom's simulator" 0 - pass "^note: the Broadcom library C:.Program Files.Broadcom.Broadcom 802.11 Network Adapter.bcmwlapiu.dll"
echo '{"event_on_register": 0}' > "$scratch/brcm-caller.json"
export ZORV_BRCM_SIM_SCENARIO="$(windows_path "$scratch/brcm-caller.json")"
check "Broadcom: an event on the calling thread" 1 events fail "^  events +FAIL .*; 1 on the calling thread, inside a call$"

# ---- a library given by its path, wherever it lies, and no library there
check "the maker's simulator given by its path" 0 - pass "^note: the maker's wireless library Z:.*.TarskApi.dll, " \
  --library "$(windows_path "$bin/TarskApi.dll")"
check "no library at the path given" 3 library fail "^  library +FAIL +C:.nowhere.TarskApi.dll is not there$" --library 'C:\nowhere\TarskApi.dll'

# ---- a bad command line
run_wine_program "$out" "$err" "$bin/ndctl.exe" check-library --seconds soon
case_name="a bad number of seconds"
[ "$program_status" -eq 2 ] || fail "exit status $program_status, expected 2"

echo
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all cases as expected"
