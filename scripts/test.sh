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
run_tests() {  # preset, then ctest arguments
  preset=$1; shift
  if ctest --preset "$preset" "$@"; then
    return 0
  fi
  echo "== some tests failed; running the failed ones once more:"
  ctest --preset "$preset" --rerun-failed --output-on-failure
}
run_tests mingw "$@"
# The whole suite (no test selection given) also builds the module, the simulators and the
# tests of its exception machinery with clang for the MinGW target and runs those tests: the
# guarded calls must not rest on one compiler's code generation.
for argument in "$@"; do
  case $argument in -R|-E|-L|-LE|--tests-regex|--exclude-regex|--label-regex|--label-exclude) exit 0 ;; esac
done
echo "== the module and its guarded-call tests built by clang:"
cmake --preset mingw-clang >/dev/null
cmake --build --preset mingw-clang --target ZorvNetDetect sim_tarsk sim_brcm ms_agent platform_test close_handle_test
run_tests mingw-clang -R '^(platform_test|close_handle_test|msabi_.*)$' "$@"
