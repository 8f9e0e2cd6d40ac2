# cases_common.sh: sourced by the tools' table tests that run in a Wine prefix of their own
# (ndctl_cases.sh, doctor_cases.sh), with $root, $bin and $scratch set. It makes
# $scratch/prefix afresh (its registry, Program Files and console are its own, so installing
# the vendor's software there disturbs no other test), stops its server when the test ends and
# deletes it when the test passed (a failed test's prefix stays for a look), and gives:
#   $wine_run, run_wine_program, wine_reg   scripts/wine-run and scripts/wine-program.sh
#   $out, $err                              where a case's standard output and error go
#   fail TEXT...                            counts a failed check of case $case_name, showing
#                                           its output; $failures counts them
#   reg ARGS...                             wine_reg, its failure counted
#   json_fits FILE KEY=JSON...              json_check.exe: the file holds one object of
#                                           ndctl's schema (docs/TOOLS.md) with those values
#   windows_path PATH, scenario FILE        a path as Wine's Z:, the maker's simulator's scenario
#   $settings, $maker_key, $maker_dir       the product's settings key, the maker's key and folder
wine_run="$root/scripts/wine-run"
. "$root/scripts/wine-program.sh"
prefix="$scratch/prefix"
export WINEPREFIX="$prefix"
sh "$root/scripts/wine-prefix.sh" stop "$prefix"
rm -rf "$prefix"
sh "$root/scripts/wine-prefix.sh" start "$prefix" || { echo "the Wine prefix could not be started"; exit 1; }
trap 'sh "$root/scripts/wine-prefix.sh" end "$prefix" $?' EXIT
out="$scratch/out"; err="$scratch/err"
failures=0
case_name=

windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
fail() {
  printf '%s\n' "FAIL [$case_name]: $*"
  sed 's/^/  stdout: /' "$out"; sed 's/^/  stderr: /' "$err"
  failures=$((failures + 1))
}
reg() { wine_reg "$@" || fail "the registry could not be changed"; }
json_fits() {
  file=$1; shift
  "$wine_run" "$bin/json_check.exe" "$(windows_path "$file")" "$@" 2> "$scratch/json_check.err" ||
    fail "JSON: $(cat "$scratch/json_check.err")"
}
settings='HKLM\Software\Halvex\Zorv\Always Updated'
maker_key='HKLM\SOFTWARE\Halvex\Wireless'
maker_dir="$prefix/drive_c/Program Files/Halvex/Wireless"
scenario() { export ZORV_TARSK_SIM_SCENARIO="$(windows_path "$1")"; }
