#!/bin/sh
# fresh_prefix.sh NDCTL VERSION SCRATCH_DIR: the tools' first example (docs/TOOLS.md), as pasted from a fresh
# clone: scripts/wine-run on a prefix that does not exist yet makes it, prints only the
# program's own output (captured by $(...), which returns only once nobody holds the pipe:
# the prefix's server must not have inherited it), and leaves the server running for the next
# command, and brings a stopped prefix back up the same way. A passed test deletes the prefix.
ndctl=$1; version=$2; scratch=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
export WINEPREFIX="$scratch/prefix"
sh "$root/scripts/wine-prefix.sh" stop "$WINEPREFIX"
rm -rf "$WINEPREFIX"
mkdir -p "$scratch"
trap 'sh "$root/scripts/wine-prefix.sh" end "$WINEPREFIX" $?' EXIT
output=$("$root/scripts/wine-run" "$ndctl" --version 2> "$scratch/err")
status=$?
cat "$scratch/err"
[ "$status" -eq 0 ] && [ "$output" = "ndctl $version" ] || { echo "got exit status $status and: $output"; exit 1; }
grep -q "wine-run: making the Wine prefix" "$scratch/err" || { echo "wine-run did not say that it made the prefix"; exit 1; }
# A second server for the prefix cannot start while the first one runs.
if wineserver -p </dev/null >/dev/null 2>&1; then echo "the prefix's server did not keep running"; exit 1; fi
output=$("$root/scripts/wine-run" "$ndctl" --version 2> "$scratch/err")
[ "$output" = "ndctl $version" ] && [ ! -s "$scratch/err" ] || { echo "second run: $output"; cat "$scratch/err"; exit 1; }
# The prefix stopped (as after wine-prefix.sh stop): wine-run starts its server and services
# again without handing them the pipe it reads the program's standard error from.
sh "$root/scripts/wine-prefix.sh" stop "$WINEPREFIX"
output=$(timeout 60 "$root/scripts/wine-run" "$ndctl" --version 2> "$scratch/err")
status=$?
[ "$status" -eq 0 ] && [ "$output" = "ndctl $version" ] || { echo "run on the stopped prefix: exit status $status and: $output"; cat "$scratch/err"; exit 1; }
echo "wine-run made the prefix and ran ndctl, also after a stop: $output"
