#!/bin/sh
# doctor_cases.sh BIN_DIR SCRATCH_DIR: `ndctl doctor` against a table of machines, each made
# of simulator scenarios and registry states in a Wine prefix of its own (cases_common.sh).
# Each case names the checks that must fail (or none), the exit status, and a line of the
# readable output; its JSON object (--json-out) must fit the doctor's schema (json_check.exe)
# with the first of those checks as failed_step, and no other check may fail.
bin=$(cd "$1" && pwd); mkdir -p "$2"; scratch=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/tools/cases_common.sh"
. "$root/tests/tools/ndlog_start.sh"
json="$scratch/doctor.json"
install_dir='C:\Program Files\Halvex\Wireless\'
maker_library() { mkdir -p "$maker_dir/bin"; cp "$bin/$1" "$maker_dir/bin/TarskApi.dll"; }

# doctor NAME EXIT_STATUS FAILED_CHECKS PATTERN [NDCTL]: one run; FAILED_CHECKS is "-" for none,
# else the checks that fail, the first first, separated by commas. $wait_seconds (default 20)
# is its --wait-seconds.
doctor() {
  case_name=$1; want=$2; failing=$3; pattern=$4; ndctl=${5:-$bin/ndctl.exe}
  rm -f "$json"
  run_wine_program "$out" "$err" "$ndctl" doctor --wait-seconds "${wait_seconds:-20}" --json-out "$(windows_path "$json")"
  status=$program_status
  printf -- "-- [%s] exit status %s\n" "$case_name" "$status"
  [ "$status" -eq "$want" ] || fail "exit status $status, expected $want"
  grep -Eq -- "$pattern" "$out" || fail "no line of standard output matches: $pattern"
  set --
  for check in module settings "vendor library" initialization adapters trace; do
    case ",$failing," in
      *",$check,"*) set -- "$@" "check:$check=\"fail\"" ;;
      *) grep -Eq "^  $check +FAIL" "$out" && fail "the check $check failed" ;;
    esac
  done
  if [ "$failing" = - ]; then
    set -- "$@" ok=true failed_step=null
    grep -Eq "^ok: 6 of 6 checks passed \(exit status 0, " "$out" || fail "no verdict that every check passed"
  else
    first=${failing%%,*}
    set -- "$@" "failed_step=\"$first\""
    grep -Eq "^FAILED: $first" "$out" || fail "the verdict does not name $first first"
  fi
  json_fits "$json" "exit_status=$want" "$@"
}

# ---- a healthy machine: the maker's library with the default adapter, default settings
maker_library TarskApi.dll
reg add "$maker_key" /v InstallDir /t REG_SZ /d "$install_dir" /f
scenario "$root/sim/scenarios/tarsk-default.json"
doctor "all well" 0 - "^  adapters +pass +Net Detect supported, Remote Wake supported, radio on, associated, 192\.168\.1\.20"
grep -q "^note: with the maker's wireless library, initializing the module clears an armed Net Detect" "$out" ||
  fail "the doctor does not say first that it clears an armed Net Detect"
grep -q "^ *LoggingLevel 4: why the module refused an arming .* is traced at level 6 only; set LoggingLevel 6 to see it$" "$out" ||
  fail "the trace check does not say that a refused arming is traced at level 6"

# ---- a collector that the module does not trust: the log pipe belongs to another account
start_serving "$scratch/server.out" "$scratch/server.err" "$bin/foreign_pipe_server.exe" 60
doctor "a collector that the module does not trust" 1 trace \
  "^  trace +FAIL +LoggingEnabled 3, LoggingLevel 4: .*; a collector \(process [0-9]+, the module's own user, through a pipe whose owner the module does not trust\) serves .*DWLP_ZORV_IP1, which the module does not trust: it sends it nothing$"
grep -Eq '"collector": *"refused"' "$json" || fail "the trace check's facts do not say the collector was refused"
kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null

# ---- the settings: a value its rule clamps, a value of the wrong type (each with its key)
reg add "$settings" /v S0WakeDurationLimitSeconds /t REG_DWORD /d 500 /f
reg add "$settings" /v LoggingLevel /t REG_DWORD /d 6 /f
doctor "a clamped setting" 1 settings \
  "^ +S0WakeDurationLimitSeconds 500 \(primary key\) is changed by its rule \(10 to 195, else 180\): 180 in force$"
grep -q "traced at level 6 only" "$out" && fail "the level-6 hint is given with LoggingLevel 6"
reg delete "$settings" /f
reg add "$settings" /v LoggingLevel /t REG_SZ /d 6 /f
doctor "a setting of the wrong type" 1 settings "^ +LoggingLevel in the primary key: not a REG_DWORD, so not taken$"
reg delete "$settings" /f

# ---- the vendor library: InstallDir that the module's rule refuses (relative) or one that
# names no library (a network folder, whichever way the rule judges it), a library without a
# required entry point, one whose own DLL is missing, and no library at all
reg add "$maker_key" /v InstallDir /t REG_SZ /d 'Wireless\' /f
doctor "a relative InstallDir" 1 "vendor library,initialization" \
  '^  vendor library +FAIL +InstallDir "Wireless\\" is not a folder the module loads a library from'
reg add "$maker_key" /v InstallDir /t REG_SZ /d '\\server\share\Wireless\' /f
doctor "a network InstallDir" 1 "vendor library,initialization" '^  vendor library +FAIL +InstallDir "\\\\server\\share\\Wireless\\"'
reg add "$maker_key" /v InstallDir /t REG_SZ /d 'C:\Program Files\Halvex\Wireless' /f
doctor "InstallDir without its trailing backslash" 1 "vendor library,initialization" \
  '^  vendor library +FAIL +InstallDir "C:\\Program Files\\Halvex\\Wireless" lacks its trailing backslash, so the module loads no library from it$'
grep -Eq '^ +with its backslash it would name C:\\Program Files\\Halvex\\Wireless\\bin\\TarskApi.dll, which is there$' "$out" ||
  fail "the file that the value with its backslash names is not told"
grep -Eq '^ +remedy: set InstallDir under HKLM\\SOFTWARE\\Halvex\\Wireless to "C:\\Program Files\\Halvex\\Wireless\\"$' "$out" ||
  fail "the remedy does not give the exact value"
grep -q "^note: " "$out" && fail "the note on clearing an arming is given while the module takes no maker's library"
reg add "$maker_key" /v InstallDir /t REG_SZ /d "$install_dir" /f
maker_library TarskApi_without_WifiGetAdapterList.dll
doctor "a required entry point missing" 1 "vendor library,initialization" \
  "^  vendor library +FAIL +the maker's library C:.Program Files.Halvex.Wireless.bin.TarskApi.dll \(named by InstallDir \"C:.Program Files.Halvex.Wireless.\"\) loads but lacks the entry point WifiGetAdapterList, which the module requires$"
grep -Eq "^  initialization +FAIL +Initialize ND_E_MISSING_ENTRY_04 " "$out" || fail "Initialize's answer is not shown"
echo "not a library" > "$maker_dir/bin/TarskApi.dll"
doctor "a library that is no DLL" 1 "vendor library,initialization" \
  "^  vendor library +FAIL +the maker's library .* does not load: .*C:.Program Files.Halvex.Wireless.bin.TarskApi.dll"
grep -q "%1" "$out" && fail "the system's text is shown with its insert unfilled"
maker_library TarskApi_with_dependency.dll
doctor "a DLL the library imports missing" 1 "vendor library,initialization" \
  "^ +it imports TarskDependency.dll, which is neither in its folder nor anywhere else the system looks$"
maker_library TarskApi.dll
reg delete "$maker_key" /f
doctor "no vendor library" 1 "vendor library,initialization" \
  "^  vendor library +FAIL +neither library: no InstallDir under HKLM.SOFTWARE.Halvex.Wireless, and Broadcom's library C:.Program Files.Broadcom.Broadcom 802.11 Network Adapter.bcmwlapiu.dll is not there$"
grep -q "^note: " "$out" && fail "the note on clearing an arming is given without a library that it applies to"
reg add "$maker_key" /v InstallDir /t REG_SZ /d "$install_dir" /f

# ---- the adapters and the deferred initialization, as the simulator plays them
scenario "$root/sim/scenarios/tarsk-no-adapters.json"
doctor "no adapter" 1 adapters "^  adapters +FAIL +no adapter that the module can use"
echo '{"adapters": [{"net_detect": 0}]}' > "$scratch/no-net-detect.json"
scenario "$scratch/no-net-detect.json"
doctor "an adapter without Net Detect" 1 adapters "^  adapters +FAIL +no Net Detect adapter, Remote Wake supported"
# a radio query that does not answer 0 tells no radio state, and Net Detect still passes
echo '{"faults": {"GetHwRadioState": {"result": 2147746574}}}' > "$scratch/radio-query-fails.json"
scenario "$scratch/radio-query-fails.json"
doctor "a radio query that fails" 0 - "^  adapters +pass +Net Detect supported, Remote Wake supported, associated, "
grep -Eq "^ +IsAdapterEnabled answered .*0x8004030E" "$out" || fail "the radio query's answer is not shown"
scenario "$root/sim/scenarios/tarsk-library-not-answering.json"
doctor "the deferred initialization failing" 1 initialization \
  "^  initialization +FAIL +Initialize S_OK \(0x00000000\); the deferred initialization ended after [0-9.]+ s and failed: ND_E_DEFERRED_INIT_FAILED"
grep -Eq "^  adapters +n/a +the module is not initialized$" "$out" || fail "the adapters are not said to be not applicable"

# ---- Broadcom's library, whose backend offers no radio query: no radio state is told
brcm_dir="$prefix/drive_c/Program Files/Broadcom/Broadcom 802.11 Network Adapter"
mkdir -p "$brcm_dir"
cp "$bin/bcmwlapiu.dll" "$brcm_dir/bcmwlapiu.dll"
reg delete "$maker_key" /f
doctor "Broadcom's library" 0 - "^  adapters +pass +Net Detect supported, Remote Wake not offered by this library$"
rm -f "$brcm_dir/bcmwlapiu.dll"
reg add "$maker_key" /v InstallDir /t REG_SZ /d "$install_dir" /f

# ---- the deferred initialization still going at the limit: exit status 4, as the help says
scenario "$root/sim/scenarios/tarsk-library-not-answering.json"
wait_seconds=1
doctor "the wait for the deferred initialization running out" 4 initialization \
  "^  initialization +FAIL +Initialize S_OK \(0x00000000\); NetDetectInitializationDone still 0 after the limit of 1 s$"
wait_seconds=

# ---- no DLL beside ndctl: exit status 3, and the checks that need no module still run
scenario "$root/sim/scenarios/tarsk-default.json"
mkdir -p "$scratch/alone"
cp "$bin/ndctl.exe" "$scratch/alone/ndctl.exe"
doctor "ZorvNetDetect.dll missing" 3 module "^  module +FAIL +cannot find ZorvNetDetect.dll" "$scratch/alone/ndctl.exe"
grep -Eq "^  vendor library +pass " "$out" || fail "the vendor library is not checked without the DLL"

echo
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all cases as expected"
