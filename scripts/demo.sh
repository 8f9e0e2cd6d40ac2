#!/bin/sh
# The main job: the whole story of ZorvNetDetect.dll, driven by the agent tool under Wine.
#
#   sh scripts/demo.sh [--no-build] [--build-dir DIR] [--prefix DIR] [-h|--help]
#
# On a fresh Debian machine it installs what is missing and builds the DLL, the tools and the
# two simulators in build/ (--no-build: use the build directory as it is; --build-dir: another
# one, for example the test suite's). Then, in a private Wine prefix made afresh (default
# <build directory>/demo-prefix), it
#   1. turns on the log pipe sink at information level in the product's settings,
#   2. starts the log collector ndlog and asks ndctl for the status while no vendor library is
#      installed,
#   3. installs the simulator of the maker's wireless library as the vendor's software would
#      (registry "SOFTWARE\Halvex\Wireless" "InstallDir" and InstallDir\bin\TarskApi.dll),
#   4. runs ndctl through the Net Detect story (status, arm, a simulated Net Detect wake, the
#      wake reason, clear) and the Remote Wake story (adapter state, configuration block, ARP
#      offload, versions, a simulated packet wake and the packet, deconfiguration), and a bind
#      and an unbind event,
#   5. replaces the maker's software by the Broadcom simulator at Broadcom's fixed path and
#      tells the same Net Detect story there (Remote Wake: not offered by that backend),
#   6. prints the collector's lines and turns its log into the night's page (ndlog report).
# Each step shows the command, its output and whether the answer was the expected one; the
# demo exits with 1 if any step was not.
#
# A simulated wake is a change of scenario between two runs: the run after the "wake" starts
# with a scenario (sim/scenarios/) whose wake data says why the machine woke, as the vendor
# library would after a real resume. Bind and unbind events come from `ndctl watch
# --simulate`, which fires them through the simulator's control export in ndctl's process.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=yes
build_dir="$root/build"
prefix=
usage() {
  cat <<'USAGE'
usage: sh scripts/demo.sh [--no-build] [--build-dir DIR] [--prefix DIR]

Tells the whole story of ZorvNetDetect.dll with the agent tool ndctl under Wine: no vendor
software, then the maker's wireless library (its simulator) with Net Detect and Remote Wake,
then Broadcom's library (its simulator); the log collector ndlog receives every run's trace.
Each step shows the command, its output and whether the answer was the expected one.

  --no-build       use the build directory as it is (default: install what is missing and
                   build the DLL, the tools and the simulators)
  --build-dir DIR  the build directory (default: build)
  --prefix DIR     the Wine prefix, deleted and made afresh (default: <build dir>/demo-prefix)
  -h, --help       this text

exit status: 0 every step as expected; 1 a step was not; 2 bad arguments
USAGE
}
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=no ;;
    --build-dir|--prefix)
      [ $# -ge 2 ] || { echo "demo: $1 needs a directory (see sh scripts/demo.sh --help)" >&2; exit 2; }
      if [ "$1" = --build-dir ]; then build_dir=$2; else prefix=$2; fi
      shift ;;
    --build-dir=*) build_dir=${1#--build-dir=} ;;
    --prefix=*) prefix=${1#--prefix=} ;;
    -h|--help) usage; exit 0 ;;
    *) echo "demo: unknown argument $1 (see sh scripts/demo.sh --help)" >&2; exit 2 ;;
  esac
  shift
done
case "$build_dir" in /*) ;; *) build_dir="$root/$build_dir" ;; esac
: "${prefix:=$build_dir/demo-prefix}"
case "$prefix" in /*) ;; *) prefix="$root/$prefix" ;; esac

if [ "$build" = yes ]; then
  sh scripts/setup-debian.sh || exit 1
  if [ "$build_dir" = "$root/build" ]; then
    cmake --preset mingw >/dev/null || exit 1
  else
    cmake --preset mingw -B "$build_dir" >/dev/null || exit 1
  fi
  cmake --build "$build_dir" --target ZorvNetDetect ndctl ndlog sim_tarsk sim_brcm || exit 1
fi
bin="$build_dir/bin"
for file in ZorvNetDetect.dll ndctl.exe ndlog.exe TarskApi.dll bcmwlapiu.dll; do
  [ -f "$bin/$file" ] || { echo "demo: $bin/$file is missing (build first, without --no-build)"; exit 1; }
done

wine_run="$root/scripts/wine-run"
export WINEPREFIX="$prefix"
work="$prefix/demo-files"
ndlog_pid=
finish() {
  [ -n "$ndlog_pid" ] && kill "$ndlog_pid" 2>/dev/null && wait "$ndlog_pid" 2>/dev/null
  sh "$root/scripts/wine-prefix.sh" stop "$prefix"
}
trap finish EXIT
trap 'exit 130' INT TERM

echo "== a fresh Wine prefix: $prefix"
sh scripts/wine-prefix.sh stop "$prefix"
rm -rf "$prefix"
sh scripts/wine-prefix.sh start "$prefix" || { echo "demo: the Wine prefix could not be started"; exit 1; }
mkdir -p "$work"

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
. "$root/scripts/wine-program.sh"
reg() { wine_reg "$@" || { echo "demo: the prefix's registry could not be changed"; exit 1; }; }

steps=0
runs=0
skipped=
unexpected=0
unexpected_list=

# step TITLE EXIT_STATUS PATTERN... -- NDCTL_ARGUMENTS...
# Runs ndctl and checks its exit status and that every extended regular expression matches
# a line of its output ("NOT regex": that none does).
step() {
  title=$1; want=$2; shift 2
  patterns=
  while [ "$1" != "--" ]; do patterns="$patterns$1
"; shift; done
  shift
  steps=$((steps + 1))
  runs=$((runs + 1))
  printf '\n[%d] %s\n    $ ndctl %s\n' "$steps" "$title" "$*"
  run_wine_program "$work/step.out" - "$bin/ndctl.exe" "$@"
  output=$(cat "$work/step.out")
  status=$program_status
  printf '%s\n' "$output" | sed 's/^/    /'
  missing=
  [ "$status" -eq "$want" ] || missing="exit status $status, expected $want"
  old_ifs=$IFS; IFS='
'
  for pattern in $patterns; do
    case "$pattern" in
      "NOT "*)
        ! printf '%s\n' "$output" | grep -Eq -- "${pattern#NOT }" ||
          missing="${missing:+$missing; }a line matches: ${pattern#NOT }" ;;
      *)
        printf '%s\n' "$output" | grep -Eq -- "$pattern" || missing="${missing:+$missing; }no line matches: $pattern" ;;
    esac
  done
  IFS=$old_ifs
  if [ -z "$missing" ]; then
    echo "    -> as expected"
  else
    echo "    -> UNEXPECTED: $missing"
    unexpected=$((unexpected + 1))
    unexpected_list="$unexpected_list  [$steps] $title
"
  fi
}

# check TITLE COMMAND...: a check of the demo's own (not an ndctl run).
check() {
  title=$1; shift
  steps=$((steps + 1))
  if "$@"; then
    printf '\n[%d] %s\n    -> as expected\n' "$steps" "$title"
  else
    printf '\n[%d] %s\n    -> UNEXPECTED\n' "$steps" "$title"
    unexpected=$((unexpected + 1))
    unexpected_list="$unexpected_list  [$steps] $title
"
  fi
}

tarsk_scenario() {
  export ZORV_TARSK_SIM_SCENARIO="$(windows_path "$root/sim/scenarios/$1")"
  echo "   (maker's library simulator: scenario sim/scenarios/$1)"
}
brcm_scenario() {
  export ZORV_BRCM_SIM_SCENARIO="$(windows_path "$root/sim/scenarios/$1")"
  echo "   (Broadcom simulator: scenario sim/scenarios/$1)"
}

echo "== the product's settings: log pipe sink on (LoggingEnabled 3), information level (LoggingLevel 6)"
reg add 'HKLM\Software\Halvex\Zorv\Always Updated' /v LoggingEnabled /t REG_DWORD /d 3 /f
reg add 'HKLM\Software\Halvex\Zorv\Always Updated' /v LoggingLevel /t REG_DWORD /d 6 /f

echo "== starting the log collector before the first module process: ndlog"
"$wine_run" "$bin/ndlog.exe" --out "$(windows_path "$work/night.log")" > "$work/ndlog.txt" 2> "$work/ndlog.err" &
ndlog_pid=$!
waited=0
until grep -q "serving" "$work/ndlog.err" 2>/dev/null; do
  sleep 0.2; waited=$((waited + 1))
  if [ "$waited" -gt 150 ] || ! kill -0 "$ndlog_pid" 2>/dev/null; then
    echo "demo: ndlog did not start:"; cat "$work/ndlog.err"; exit 1
  fi
done
sed 's/^/   /' "$work/ndlog.err"

echo
echo "==================== no vendor wireless software installed yet"
step "status: neither library is there, so the module has no adapter to drive" 1 \
  "Initialize +ND_E_NO_ADAPTER \(0x80040300\)" \
  -- status
echo
echo "== installing the maker's wireless library (its simulator) as the vendor's software does"
# The library's path is InstallDir followed directly by "bin\TarskApi.dll": the vendor's value
# ends in a backslash.
install_dir='C:\Program Files\Halvex\Wireless\'
mkdir -p "$prefix/drive_c/Program Files/Halvex/Wireless/bin"
cp "$bin/TarskApi.dll" "$prefix/drive_c/Program Files/Halvex/Wireless/bin/TarskApi.dll"
reg add 'HKLM\SOFTWARE\Halvex\Wireless' /v InstallDir /t REG_SZ /d "$install_dir" /f
printf '   HKLM\\SOFTWARE\\Halvex\\Wireless InstallDir = %s\n' "$install_dir"
printf '   %s\n' "${install_dir}bin\\TarskApi.dll"

echo
echo "==================== the maker's wireless library qualified, then Net Detect on it"
tarsk_scenario tarsk-default.json
step "qualify the installed library before it ships: every assumption the module makes of it holds" 0 \
  "^  exports +pass " "^  events +pass " "^  lifecycle +pass " "^ok: [0-9]+ of [0-9]+ checks passed" \
  -- check-library
runs=$((runs - 1))   # check-library drives the library itself: the module traces nothing
step "status: the module chose the maker's library; Net Detect and Remote Wake are there" 0 \
  "backend +maker's wireless library .*TarskApi.dll" "Initialize +S_OK \(0x00000000\)" \
  "NetDetectSupported +1 \(yes\)" "IsNDWoWLANSupported +1 \(yes\)" "IsRemoteWakeSupported +1 \(yes\)" \
  -- status
tarsk_scenario tarsk-library-not-answering.json
step "a library that does not answer yet: the tool's time limit for the deferred initialization" 4 \
  "Initialize +S_OK \(0x00000000\)" "NetDetectInitializationDone +0 \(not done within the limit of 1 s\)" \
  -- --wait-seconds 1 status
tarsk_scenario tarsk-default.json
step "arm Net Detect before sleep: wait 30 s, scan every 60 s; the power test answers ok" 0 \
  "ConfigNetDetectFeature +S_OK \(0x00000000\)" "PowerTestCallback\(1\) answered 0, powerEnabled=1" \
  -- arm 30 60
step "the module refuses a scan interval that is not a multiple of 5" 1 \
  "ConfigNetDetectFeature +ERROR_INVALID_PARAMETER \(0x00000057\)" \
  -- arm 30 62
step "the agent's power test says the device's wake power is off" 1 \
  "ConfigNetDetectFeature +ND_E_DEVICE_POWER_OFF \(0x80040307\)" "powerEnabled=0" \
  -- --power-test off arm 30 60
echo
echo "   ... the machine sleeps; a scan finds a known network and Net Detect wakes it"
tarsk_scenario tarsk-net-detect-wake.json
step "after wake: why did the machine wake? (the library needs two attempts after resume)" 0 \
  "GetWakeReason +ELWA_WAKE_NET_DETECT \(1\)" "WakeByNetDetect +1 \(yes\)" \
  -- wake-reason
tarsk_scenario tarsk-default.json
step "clear Net Detect again" 0 "ClearNetDetectConfig +S_OK \(0x00000000\)" -- clear

echo
echo "==================== Remote Wake on the maker's wireless library"
step "the Remote Wake adapter: on, associated, its addresses" 0 \
  "IsAdapterEnabled +S_OK .*enabled=1" "IsAdapterAssociated +S_OK .*associated=1" \
  "GetIPInfo +S_OK .*address=192.168.1.20 +gateway=192.168.1.1" "GetMACInfo +S_OK .*mac=02:00:5e:10:20:30" \
  -- rw-status
# A configuration block of the agent's making (its format is the library's): type 1, then zeros.
printf '\001\000' > "$work/rw-block.bin"
head -c 2706 /dev/zero >> "$work/rw-block.bin"
step "hand the adapter a Remote Wake configuration block; power test with argument 3" 0 \
  "ConfigRW +S_OK \(0x00000000\)" "PowerTestCallback\(3\) answered 0, powerEnabled=1" \
  -- rw-config "$work/rw-block.bin" --power-arg 3
step "offload ARP for the adapter's MAC and IPv4 address" 0 \
  "EnableArpOffload +S_OK \(0x00000000\) .*mac=02:00:5e:10:20:30 +ip=192.168.1.20" \
  -- arp-offload 02:00:5e:10:20:30 192.168.1.20
step "versions of the block format and of ARP offload" 0 \
  "GetBlobandARPVerInfo +S_OK \(0x00000000\) .*blob_version=1 +arp_version=1" \
  -- rw-versions
echo
echo "   ... the machine sleeps; a packet for it arrives and wakes it"
tarsk_scenario tarsk-packet-wake.json
step "after wake: the Remote Wake reason and the packet" 0 \
  "GetRemoteWakeReason +S_OK \(0x00000000\) .*reason=ELWA_WAKE_PACKET" \
  "0000 +ff ff ff ff ff ff 02 00 5e aa bb cc 08 00 45 00" \
  -- rw-reason --packet-out "$work/packet.bin"
check "the packet file holds the packet's 34 bytes" \
  sh -c "[ \"\$(od -An -tx1 '$work/packet.bin' | tr -d ' \n')\" = ffffffffffff02005eaabbcc08004500005400004000400100000a0000010a000005 ]"
tarsk_scenario tarsk-default.json
step "remove the Remote Wake configuration" 0 \
  "DeconfigRW +S_OK \(0x00000000\)" "PowerTestCallback\(0\)" \
  -- rw-deconfig
step "the adapter is unbound and bound again while the agent watches" 0 \
  "BindEventCallback\(true\): adapter bound" "BindEventCallback\(false\): adapter unbound" \
  "bind and unbind events +2" \
  -- watch --seconds 10 --events 2 --simulate bind --simulate unbind

echo
echo "==================== the same Net Detect story on Broadcom's library"
echo "== removing the maker's software; installing the Broadcom simulator at Broadcom's fixed path"
reg delete 'HKLM\SOFTWARE\Halvex\Wireless' /f
rm -rf "$prefix/drive_c/Program Files/Halvex/Wireless"
brcm_dir="$prefix/drive_c/Program Files/Broadcom/Broadcom 802.11 Network Adapter"
mkdir -p "$brcm_dir"
cp "$bin/bcmwlapiu.dll" "$brcm_dir/bcmwlapiu.dll"
printf '   %s\n' 'C:\Program Files\Broadcom\Broadcom 802.11 Network Adapter\bcmwlapiu.dll'
brcm_scenario brcm-default.json
before=$unexpected
step "status: the module chose Broadcom's library; Net Detect only" 0 \
  "backend +Broadcom library .*bcmwlapiu.dll" "Initialize +S_OK \(0x00000000\)" \
  "NetDetectSupported +1 \(yes\)" "IsRemoteWakeSupported +0 \(no\)" \
  -- status
if [ "$unexpected" -ne "$before" ]; then
  echo
  echo "== the module did not bring up its Broadcom backend: the rest of this story is skipped"
  skipped="the Broadcom story after its status step"
else
step "the agent's power test fails" 1 \
  "ConfigNetDetectFeature +ND_E_POWER_TEST_FAILED \(0x80040306\)" "PowerTestCallback\(1\) answered 1" \
  -- --power-test fail arm 30 60
step "an agent without a power test: arming succeeds without one" 0 \
  "ConfigNetDetectFeature +S_OK \(0x00000000\)" "NOT PowerTestCallback" \
  -- --power-test none arm 30 60
step "arm Net Detect before sleep" 0 \
  "ConfigNetDetectFeature +S_OK \(0x00000000\)" "PowerTestCallback\(1\) answered 0, powerEnabled=1" \
  -- arm 30 60
echo
echo "   ... the machine sleeps; Net Detect wakes it"
brcm_scenario brcm-wake-net-detect.json
step "after wake: why did the machine wake?" 0 \
  "GetWakeReason +ELWA_WAKE_NET_DETECT \(1\)" "WakeByNetDetect +1 \(yes\)" \
  -- wake-reason
step "clear Net Detect again, answered in JSON for scripts" 0 \
  '"step": "ClearNetDetectConfig",' '"name": "S_OK"' '"exit_status": 0' \
  -- --json clear
brcm_scenario brcm-default.json
step "the adapter is unbound and bound again while the agent watches" 0 \
  "BindEventCallback\(true\): adapter bound" "BindEventCallback\(false\): adapter unbound" \
  -- watch --seconds 10 --events 2 --simulate bind --simulate unbind
step "Remote Wake is not offered by this backend: adapter state" 1 \
  "IsAdapterEnabled +ND_E_NOT_SUPPORTED \(0x80040355\)" "GetMACInfo +ND_E_NOT_SUPPORTED \(0x80040355\)" \
  -- rw-status
step "... the configuration block" 1 "ConfigRW +ND_E_NOT_INITIALIZED \(0x80040302\)" \
  -- rw-config "$work/rw-block.bin"
step "... deconfiguration" 1 "DeconfigRW +ND_E_NOT_SUPPORTED \(0x80040355\)" -- rw-deconfig
step "... ARP offload" 1 "EnableArpOffload +ND_E_NOT_SUPPORTED \(0x80040355\)" \
  -- arp-offload 00:10:18:5a:7e:01 192.168.1.30
step "... versions" 1 "GetBlobandARPVerInfo +ND_E_NOT_INITIALIZED \(0x80040302\)" -- rw-versions
step "... wake reason and packet" 1 "GetRemoteWakeReason +ND_E_NOT_SUPPORTED \(0x80040355\)" -- rw-reason
fi
rm -f "$brcm_dir/bcmwlapiu.dll"

echo
echo "==================== the collector's lines"
kill "$ndlog_pid" 2>/dev/null
wait "$ndlog_pid" 2>/dev/null
ndlog_pid=
sed 's/^/   /' "$work/ndlog.txt"
traced=$(grep -c "Performing Library Initialize" "$work/ndlog.txt")
check "the collector received the trace of each of the $runs ndctl runs (Initialize seen $traced times)" \
  test "$traced" -eq "$runs"

echo
echo "==================== the night's page: ndlog report"
night_page() {
  "$wine_run" "$bin/ndlog.exe" report "$(windows_path "$work/night.log")" -o "$(windows_path "$work/night.html")" &&
    grep -q "Night report" "$work/night.html"
}
check "the collector's log as one page, a lane per ndctl run ($work/night.html; open it in a browser)" night_page

echo
if [ "$unexpected" -eq 0 ]; then
  echo "== all $steps steps gave the expected answer"
  exit 0
fi
echo "== $unexpected of $steps steps did not give the expected answer:"
printf '%s' "$unexpected_list"
[ -z "$skipped" ] || echo "== not run: $skipped"
exit 1
