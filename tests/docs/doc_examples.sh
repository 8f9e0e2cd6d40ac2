#!/bin/sh
# doc_examples.sh BIN_DIR SCRATCH_DIR: every example of a command's output in the documents is
# what the command prints now. Each row of the table below names a page, an example on it, a
# set-up and the command; the test makes the set-up in a Wine prefix of its own
# (tests/tools/cases_common.sh: the simulators stand in for the vendor libraries), runs the
# command and compares what it printed (standard output, then standard error) with the block,
# times, process and thread ids and paths masked on both sides. A stale block fails the test and
# its difference is printed.
#
# An example is marked in the Markdown by an HTML comment on the line right before its fenced
# block:
#     <!-- example: NAME -->
#     ```text
#     $ scripts/wine-run build/bin/ndctl.exe arm 30 4294967296
#     ndctl: SCAN 4294967296 is out of range (0 to 4294967295)
#     ```
# Lines of the block that begin with "$ " show the command typed; they are not output, and the
# last of them must be the row's command (a program given as scripts/wine-run build/bin/X.exe
# or as X). Adding a documented block is one row (and, if the machine differs, a set-up
# function). Blocks that show a real machine's output carry no marker and say so beside them.
#
# The same run checks that the simulators' READMEs list what the build makes and what
# sim/scenarios/ holds.
bin=$(cd "$1" && pwd); mkdir -p "$2"; scratch=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
export WINEDEBUG=-all
. "$root/tests/tools/cases_common.sh"
. "$root/tests/tools/ndlog_start.sh"

# ---- the set-ups: each makes the machine its examples were written on, from the fresh prefix
none() { :; }
# The maker's library simulator installed, InstallDir without its trailing backslash, a setting
# out of range and the trace at information level.
doctor_machine() {
  mkdir -p "$maker_dir/bin"
  cp "$bin/TarskApi.dll" "$maker_dir/bin/TarskApi.dll"
  scenario "$root/sim/scenarios/tarsk-default.json"
  reg add "$settings" /v S0WakeDurationLimitSeconds /t REG_DWORD /d 500 /f
  reg add "$settings" /v LoggingLevel /t REG_DWORD /d 6 /f
  reg add "$maker_key" /v InstallDir /t REG_SZ /d 'C:\Program Files\Halvex\Wireless' /f
}
undo_doctor_machine() {
  reg delete "$settings" /f
  reg delete "$maker_key" /f
  rm -rf "$maker_dir"
}
# The maker's simulator without its entry point GetRadioState, InstallDir as the module wants it.
maker_without_radio_state() {
  mkdir -p "$maker_dir/bin"
  cp "$bin/TarskApi_without_GetRadioState.dll" "$maker_dir/bin/TarskApi.dll"
  reg add "$maker_key" /v InstallDir /t REG_SZ /d 'C:\Program Files\Halvex\Wireless\' /f
}
undo_maker_machine() {
  reg delete "$maker_key" /f
  rm -rf "$maker_dir"
}
# ndlog serves the pipe while one `ndctl status` runs (no vendor library, default settings).
# Run as the example's command, ndlog stops once that process is gone.
while_ndctl_status() { after_start="$bin/ndctl.exe status"; }
# The same, and what the example shows is the file that ndlog --out wrote.
while_ndctl_status_stored() { while_ndctl_status; from_file="$prefix/drive_c/zorv.log"; }

# ---- the table: page | example | set-up | command
examples="
docs/TOOLS.md|bad-scan-interval|none|ndctl arm 30 4294967296
docs/TOOLS.md|doctor-install-dir-without-backslash|doctor_machine|ndctl doctor
docs/TOOLS.md|ndlog-line|while_ndctl_status|ndlog --clients 1 --level 1
docs/TOOLS.md|ndlog-stored-record|while_ndctl_status_stored|ndlog --clients 1 --level 1 --out C:\\zorv.log
docs/TOOLS.md|check-library-missing-entry-point|maker_without_radio_state|ndctl check-library
"
# Set-ups that leave the machine changed, and what undoes them before the next row.
undo_for() {
  case $1 in
    doctor_machine) undo_doctor_machine ;;
    maker_without_radio_state) undo_maker_machine ;;
    while_ndctl_status_stored) rm -f "$from_file" ;;
  esac
}

# Times, ids and paths as neither side can fix them.
mask() {
  sed -E -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2}/YYYY-MM-DDThh:mm:ss.mmm+hh:mm/g' \
         -e 's/[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3}/hh:mm:ss:mmm/g' \
         -e 's/[0-9]+\.[0-9]+ s\b/N.N s/g' \
         -e 's/\bp:[0-9]+/p:N/g; s/\bt:0x[0-9A-Fa-f]+/t:0xN/g; s/process [0-9]+/process N/g' \
         -e 's/[A-Z]:\\[^ "]*\\/<path>\\/g' \
         -e 's/[[:space:]]+$//'
}

# The block after "<!-- example: NAME -->" on the page, without its fences.
block() {
  awk -v marker="<!-- example: $2 -->" '
    taking && /^```/ { exit }
    taking { print; next }
    found && /^```/ { taking = 1; next }
    found { exit }
    $0 == marker { found = 1 }' "$root/$1"
}

# "scripts/wine-run build/bin/ndctl.exe doctor" and "ndctl doctor" are the same command.
typed() { sed -E 's|^(scripts/wine-run )?(build/bin/)?([a-z]+)(\.exe)?|\3|'; }

# The rows come on descriptor 3, so that the programs keep the test's own standard input.
while IFS='|' read -r page name setup command <&3; do
  [ -n "$page" ] || continue
  case_name="$page: $name"
  echo "-- [$case_name] $command"
  expected="$scratch/$name.expected"; actual="$scratch/$name.actual"
  block "$page" "$name" > "$scratch/$name.block"
  if [ ! -s "$scratch/$name.block" ]; then
    fail "no block marked <!-- example: $name --> on $page"; continue
  fi
  shown=$(sed -n 's/^\$ //p' "$scratch/$name.block" | tail -n 1 | typed)
  if [ -n "$shown" ] && [ "$shown" != "$command" ]; then
    fail "the block shows the command \"$shown\", the example runs \"$command\""
  fi
  grep -v '^\$ ' "$scratch/$name.block" | mask > "$expected"
  after_start= from_file=
  "$setup"
  set -- $command
  program="$bin/$1.exe"; shift
  if [ -n "$after_start" ]; then
    start_serving "$out" "$err" "$program" "$@"
    run_wine_program "$scratch/during.out" "$scratch/during.err" $after_start
    wait "$server_pid"
    sed '/serving/d' "$err" > "$err.kept"; mv "$err.kept" "$err"
  else
    run_wine_program "$out" "$err" "$program" "$@"
  fi
  if [ -n "$from_file" ]; then cat "$from_file"; else cat "$out" "$err"; fi > "$scratch/$name.output"
  mask < "$scratch/$name.output" > "$actual"
  undo_for "$setup"
  if ! diff -u "$expected" "$actual" > "$scratch/$name.diff"; then
    fail "the block is stale; the difference (- the page, + the command now; its whole output: $scratch/$name.output):"
    sed 's/^/  /' "$scratch/$name.diff"
  fi
done 3<<ROWS
$examples
ROWS

# ---- the simulators' READMEs list what the build makes and what sim/scenarios/ holds
listed() {   # listed README NAME: NAME, or the row that stands for its variants, is on the page
  grep -qF -- "$2" "$root/$1" && return 0
  case $2 in
    TarskApi_without_*.dll) grep -qF 'TarskApi_without_<name>.dll' "$root/$1" ;;
    bcmwlapiu_without_*.dll) grep -qF 'bcmwlapiu_without_<entry point>.dll' "$root/$1" ;;
    *) return 1 ;;
  esac
}
for file in "$bin"/TarskApi*.dll "$bin"/bcmwlapiu*.dll "$root"/sim/scenarios/*.json; do
  name=$(basename "$file")
  case $name in
    TarskApi*|tarsk-*) readme=sim/tarsk/README.md ;;
    *) readme=sim/brcm/README.md ;;
  esac
  case_name="the simulators' lists"
  listed "$readme" "$name" || fail "$readme does not list $name"
done

echo
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "every documented example and every simulator list is as the software makes it"
