# ndlog_start.sh - sourced by the collector's tests: start_ndlog OUT ERR ARGS... starts ndlog in
# the background (its pid in $ndlog_pid) and returns once it serves the pipe; it ends the test
# when ndlog does not start. Needs $wine_run and $ndlog.
start_ndlog() {
  ndlog_out=$1; ndlog_err=$2; shift 2
  "$wine_run" "$ndlog" "$@" > "$ndlog_out" 2> "$ndlog_err" &
  ndlog_pid=$!
  ndlog_waited=0
  until grep -q serving "$ndlog_err" 2>/dev/null; do
    sleep 0.1; ndlog_waited=$((ndlog_waited + 1))
    [ "$ndlog_waited" -lt 300 ] && kill -0 "$ndlog_pid" 2>/dev/null || { echo "ndlog did not start"; cat "$ndlog_err"; exit 1; }
  done
}
