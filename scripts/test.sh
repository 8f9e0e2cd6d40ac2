#!/bin/sh
# Builds everything and runs every test under Wine. Does all set-up on a fresh Debian machine.
# Then the host build (Linux, clang): the portable tests under AddressSanitizer and
# UndefinedBehaviorSanitizer with each fuzz target for ZORV_FUZZ_SECONDS (default 5), and under
# ThreadSanitizer; ZORV_HOST_REPEAT (default 1) runs the host tests that many times.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
sh scripts/setup-debian.sh
# Builds and prefixes take about 5 GB at their peak; on a fuller disk the build fails late with
# "No space left on device", so say it before it starts.
free_mb=$(df -Pk "$root" | awk 'NR == 2 { print int($4 / 1024) }')
if [ "${free_mb:-0}" -lt 5120 ]; then
  echo "test.sh: warning: $free_mb MB free on the disk of $root; a whole run needs about 5 GB" >&2
fi
cmake --preset mingw
cmake --build --preset mingw
prefix="$root/build/wineprefix"
sh scripts/wine-prefix.sh start "$prefix"
export WINEPREFIX="$prefix"
# A test whose Wine process did not start (wine_did_not_start, scripts/wine-program.sh) is run
# once more; every other failure fails the run at once. The summary at the end has a line per
# suite (preset), naming its failed tests and its re-runs, and the closing line
# "N passed, N failed" (scripts/test-summary.sh).
. scripts/wine-program.sh
. scripts/test-summary.sh
selected=no
for argument in "$@"; do
  case $argument in -R|-E|-L|-LE|--tests-regex|--exclude-regex|--label-regex|--label-exclude) selected=yes ;; esac
done
suites=mingw
[ $selected = yes ] || suites="$suites mingw-clang"
summary_start "$root/build/test-summary.txt" $suites host host-tsan
trap 'status=$?; sh scripts/wine-prefix.sh stop "$prefix"; summary_print "$status"' EXIT
trap 'exit 130' INT TERM
# ctest_logged OUTPUT ARGS...: ctest with ARGS, its output shown and kept in OUTPUT; its status.
ctest_logged() {
  output=$1; shift
  { rc=0; ctest "$@" || rc=$?; echo "$rc" > "$output.status"; } 2>&1 | tee "$output"
  return "$(cat "$output.status")"
}
run_tests() {  # preset, then ctest arguments
  preset=$1; shift
  dir=build; [ "$preset" = mingw ] || dir=build-$(echo "$preset" | sed 's/^mingw-//')
  output="$root/build/test-output-$preset.txt"
  if ctest_logged "$output" --preset "$preset" "$@"; then
    summary_suite "$preset" "$output"
    return 0
  fi
  failed=$(cut -d: -f2 "$dir/Testing/Temporary/LastTestsFailed.log" | sort -u)
  unstarted=$(unstarted_tests "$dir/Testing/Temporary/LastTest.log")
  others=$(printf '%s\n' "$failed" | grep -vxF -e "$unstarted" || true)
  if [ -n "$others" ]; then
    summary_suite "$preset" "$output"
    echo "== failed (not re-run):"; printf '%s\n' "$others"
    return 1
  fi
  printf '%s\n' "$failed" > "$output.reruns"
  echo "== tests whose Wine process did not start; running them once more:"
  status=0
  ctest_logged "$output.rerun" --preset "$preset" --rerun-failed --output-on-failure || status=$?
  summary_suite "$preset" "$output" "$output.rerun" "$output.reruns"
  return $status
}
run_tests mingw "$@"
# The whole suite (no test selection given) also builds the module, the simulators and the
# tests of its exception machinery with clang for the MinGW target and runs those tests: the
# guarded calls must not rest on one compiler's code generation.
if [ $selected = no ]; then
  echo "== the module and its guarded-call tests built by clang:"
  cmake --preset mingw-clang >/dev/null
  cmake --build --preset mingw-clang --target ZorvNetDetect sim_tarsk sim_brcm ms_agent platform_test close_handle_test
  run_tests mingw-clang -R '^(platform_test|close_handle_test|msabi_.*)$' "$@"
fi

# The host build, with the same test selection: no Wine, so no rerun; every sanitizer report
# fails its test.
status=0
for preset in host host-tsan; do
  echo "== host build: $preset"
  cmake --preset "$preset" -DZORV_FUZZ_SECONDS="${ZORV_FUZZ_SECONDS:-5}" >/dev/null
  cmake --build --preset "$preset"
  output="$root/build/test-output-$preset.txt"
  ctest_logged "$output" --preset "$preset" --repeat until-fail:"${ZORV_HOST_REPEAT:-1}" "$@" || status=1
  summary_suite "$preset" "$output"
done
exit $status
