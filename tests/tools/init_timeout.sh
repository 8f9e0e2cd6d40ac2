#!/bin/sh
# init_timeout.sh WINE_RUN NDCTL BIN_DIR SCENARIO SCRATCH_DIR: the maker's library simulator is
# installed in the test prefix with a scenario in which the library refuses every adapter list,
# so the deferred initialization goes on for five seconds; `ndctl --wait-seconds 1 status` gives
# up after its one second, says so, and exits with 4 (still after Uninitialize, with no
# operation run).
wine_run=$1; ndctl=$2; bin=$3; scenario=$4; scratch=$5
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
key='HKLM\SOFTWARE\Halvex\Wireless'
mkdir -p "$scratch/bin"
cp "$bin/TarskApi.dll" "$scratch/bin/TarskApi.dll" || exit 1
. "$(dirname "$0")/../../scripts/wine-program.sh"
wine_reg add "$key" /v InstallDir /t REG_SZ /d "$(windows_path "$scratch/")" /f || exit 1
trap '"$wine_run" reg delete "$key" /v InstallDir /f >/dev/null 2>&1' EXIT
ZORV_TARSK_SIM_SCENARIO=$(windows_path "$scenario")
export ZORV_TARSK_SIM_SCENARIO
output=$("$wine_run" "$ndctl" --wait-seconds 1 status 2>&1)
status=$?
printf '%s\n' "$output"
[ "$status" -eq 4 ] || { echo "exit status $status, expected 4"; exit 1; }
for pattern in "Initialize +S_OK \(0x00000000\)" \
               "NetDetectInitializationDone +0 \(not done within the limit of 1 s\)" \
               "Uninitialize +S_OK \(0x00000000\)"; do
  printf '%s\n' "$output" | grep -Eq -- "$pattern" || { echo "output does not match: $pattern"; exit 1; }
done
if printf '%s\n' "$output" | grep -Eq "^ *NetDetectSupported"; then echo "an operation ran"; exit 1; fi
