# wine_program.sh: sourced by the tools' tests that run a table of Wine programs; needs
# $wine_run.
#   run_wine_program OUT ERR PROGRAM ARGS...   runs the program with its standard output in OUT
#                                              and standard error in ERR; its exit status in
#                                              $program_status
# A Wine process now and then fails to start at all on a loaded machine: it ends at once with
# a failure status and no output. Every program run here says something whenever it fails, so
# such a run is named and made once more; a second such end is the case's failure.
run_wine_program() {
  program_out=$1; program_err=$2; shift 2
  "$wine_run" "$@" > "$program_out" 2> "$program_err"
  program_status=$?
  if [ "$program_status" -ne 0 ] && [ ! -s "$program_out" ] && [ ! -s "$program_err" ]; then
    echo "   ($(basename "$1") $2 ...: exit status $program_status and no output, so Wine did not start it; started once more)"
    "$wine_run" "$@" > "$program_out" 2> "$program_err"
    program_status=$?
  fi
  return 0
}
