#!/bin/sh
# The main job: builds the DLL and the agent tool and drives the module under Wine, as the
# agent would, on a machine state of our making. Does all set-up on a fresh Debian machine.
#
# For now the story is the first one a machine can tell: no vendor wireless library is
# installed, so `ndctl status` must report ND_E_NO_ADAPTER.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
sh scripts/setup-debian.sh
cmake --preset mingw
cmake --build --preset mingw --target ndctl
prefix="$root/build/demo-prefix"
sh scripts/wine-prefix.sh start "$prefix"
trap 'sh scripts/wine-prefix.sh stop "$prefix"' EXIT INT TERM
export WINEPREFIX="$prefix"

echo "== ndctl status, with no wireless library installed"
set +e
output=$(scripts/wine-run build/bin/ndctl.exe status 2>&1)
status=$?
set -e
printf '%s\n' "$output"
if printf '%s\n' "$output" | grep -q "ND_E_NO_ADAPTER" && [ "$status" -eq 1 ]; then
  echo "== as expected: without a vendor library the module has no adapter to drive"
else
  echo "== unexpected answer (exit status $status)"; exit 1
fi
