# wine-program.sh: sourced by the demo and by the tools' tests that run Wine programs one after
# the other; needs $wine_run (scripts/wine-run).
#   run_wine_program OUT ERR PROGRAM ARGS...   runs the program with its standard output in OUT
#                                              and standard error in ERR (ERR "-": in OUT too,
#                                              as they come); its exit status in $program_status
#   wine_reg ARGS...                           Wine's reg.exe with ARGS, its output discarded;
#                                              fails, naming the command, when reg fails
# A Wine process now and then fails to start at all on a loaded machine: it ends at once with
# a failure status and no output. Every program run through run_wine_program says something
# whenever it fails, so such a run is named and made once more; a second such end is the
# caller's failure. reg.exe is started once more after any failure: its commands here
# (add /f, delete) may be repeated, and a registry change that silently did not happen would
# make every later step wrong.
run_wine_program() {
  program_out=$1; program_err=$2; shift 2
  run_wine_program_once "$@"
  if [ "$program_status" -ne 0 ] && [ ! -s "$program_out" ] && { [ "$program_err" = - ] || [ ! -s "$program_err" ]; }; then
    echo "   ($(basename "$1") $2 ...: exit status $program_status and no output, so Wine did not start it; started once more)"
    run_wine_program_once "$@"
  fi
  return 0
}
run_wine_program_once() {
  if [ "$program_err" = - ]; then
    "$wine_run" "$@" > "$program_out" 2>&1
  else
    "$wine_run" "$@" > "$program_out" 2> "$program_err"
  fi
  program_status=$?
}

wine_reg() {
  "$wine_run" reg "$@" >/dev/null 2>&1 && return 0
  echo "   (reg $1 ... failed; started once more)" >&2
  "$wine_run" reg "$@" >/dev/null 2>&1 && return 0
  echo "reg $* failed" >&2
  return 1
}
