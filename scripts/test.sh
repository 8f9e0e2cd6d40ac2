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
WINEPREFIX="$prefix" ctest --preset mingw "$@"
