#!/bin/sh
# Builds everything and runs every test under Wine. Does all set-up on a fresh Debian machine.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
sh scripts/setup-debian.sh
cmake --preset mingw
cmake --build --preset mingw
prefix="$root/build/wineprefix"
sh scripts/wine-prefix.sh start "$prefix"
trap 'sh scripts/wine-prefix.sh stop "$prefix"' EXIT INT TERM
export WINEPREFIX="$prefix"
# A Wine process now and then fails to start at all under a loaded machine (it ends at once with
# no output). Tests that failed are run once more, on their own, and named, so that a real
# failure still fails the run and a one-off launch failure is shown rather than hidden.
if ctest --preset mingw "$@"; then
  exit 0
fi
echo "== some tests failed; running the failed ones once more:"
ctest --preset mingw --rerun-failed --output-on-failure
