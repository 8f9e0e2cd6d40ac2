# wine-program.sh: sourced by the demo, by the tools' tests and by scripts/test.sh, wherever a
# Wine program may be run once more because Wine did not start it.
#   wine_did_not_start STATUS SECONDS BYTES    true when a run that ended with exit status
#                                              STATUS after SECONDS with BYTES of output is one
#                                              that Wine did not start
#   unstarted_tests LOG                        the names of the failed tests of a CTest log
#                                              (LastTest.log) that are such runs, one a line
#   run_wine_program OUT ERR PROGRAM ARGS...   runs the program (needs $wine_run, scripts/wine-run)
#                                              with its standard output in OUT and standard
#                                              error in ERR (ERR "-": in OUT too, as they come);
#                                              its exit status in $program_status
#   wine_reg ARGS...                           Wine's reg.exe with ARGS, its output discarded;
#                                              fails, naming the command, when reg fails
# A Wine process now and then fails to start at all on a loaded machine: it ends at once (within
# 5 s) with a failure status and no output, where every program here says something whenever it
# fails. Only such a run is made once more, and named; a second such end, and every other
# failure, is the caller's, so that an intermittent fault is never passed by a lucky second run.
# reg.exe is started once more after any failure: its commands here (add /f, delete) may be
# repeated, and a registry change that silently did not happen would make every later step wrong.
wine_did_not_start() {
  [ "$1" -ne 0 ] && [ "$2" -lt 5 ] && [ "$3" -eq 0 ]
}
unstarted_tests() {
  awk '
    /^[0-9]+\/[0-9]+ Testing: / && !inOutput { name = $3; bytes = 0; seconds = 0; next }
    /^Output:$/ { inOutput = 1; getline; next }
    /^<end of output>$/ { inOutput = 0; next }
    inOutput { bytes += length($0) + 1; next }
    /^Test time =/ { seconds = int($4); next }
    /^Test Failed\.$/ { print name, seconds, bytes }
  ' "$1" | while read -r name seconds bytes; do
    if wine_did_not_start 1 "$seconds" "$bytes"; then echo "$name"; fi
  done | sort -u
}
run_wine_program() {
  program_out=$1; program_err=$2; shift 2
  run_wine_program_once "$@"
  if wine_did_not_start "$program_status" "$program_seconds" "$program_bytes"; then
    echo "   ($(basename "$1") $2 ...: exit status $program_status and no output, so Wine did not start it; started once more)"
    run_wine_program_once "$@"
  fi
  return 0
}
run_wine_program_once() {
  program_started=$(date +%s)
  if [ "$program_err" = - ]; then
    "$wine_run" "$@" > "$program_out" 2>&1
  else
    "$wine_run" "$@" > "$program_out" 2> "$program_err"
  fi
  program_status=$?
  program_seconds=$(( $(date +%s) - program_started ))
  program_bytes=$(wc -c < "$program_out")
  [ "$program_err" = - ] || program_bytes=$((program_bytes + $(wc -c < "$program_err")))
}

wine_reg() {
  "$wine_run" reg "$@" >/dev/null 2>&1 && return 0
  echo "   (reg $1 ... failed; started once more)" >&2
  "$wine_run" reg "$@" >/dev/null 2>&1 && return 0
  echo "reg $* failed" >&2
  return 1
}
