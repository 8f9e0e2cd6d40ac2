# ndlog_start.sh - sourced by the tests that serve the log pipe from a Windows program in the
# background: start_serving OUT ERR PROGRAM ARGS... starts PROGRAM (its pid in $server_pid) and
# returns once it says "serving" on standard error; it ends the test when PROGRAM does not
# start. start_ndlog OUT ERR ARGS... does so for $ndlog, its pid also in $ndlog_pid. Needs
# $wine_run.
start_serving() {
  server_out=$1; server_err=$2; server_program=$3; shift 3
  "$wine_run" "$server_program" "$@" > "$server_out" 2> "$server_err" &
  server_pid=$!
  server_waited=0
  until grep -q serving "$server_err" 2>/dev/null; do
    sleep 0.1; server_waited=$((server_waited + 1))
    [ "$server_waited" -lt 300 ] && kill -0 "$server_pid" 2>/dev/null ||
      { echo "$(basename "$server_program") did not start"; cat "$server_err"; exit 1; }
  done
}
start_ndlog() {
  ndlog_out=$1; ndlog_err=$2; shift 2
  start_serving "$ndlog_out" "$ndlog_err" "$ndlog" "$@"
  ndlog_pid=$server_pid
}
