#!/bin/sh
# check_sinks.sh - runs sink_probe under Wine and checks what reaches Wine's event-log and
# debugger channels and the process's standard output through the real Win32 calls.
#   check_sinks.sh <wine-run> <sink_probe.exe>
run=$1
probe=$2
status=0
channels=-all,err+eventlog,warn+eventlog,trace+eventlog,warn+debugstr

probe() {
    WINEDEBUG=$channels sh "$run" "$probe" "$1" 2>&1 | tr -d '\r'
}
expect() {   # expect <output> <fixed text> <what>
    if ! printf '%s\n' "$1" | grep -qF -- "$2"; then
        echo "missing $3: $2"; status=1
    fi
}
refuse() {
    if printf '%s\n' "$1" | grep -qF -- "$2"; then
        echo "unexpected $3: $2"; status=1
    fi
}

out=$(probe eventlog)
expect "$out" 'err:eventlog:ReportEventW L"ZORV - probe::EventLog   error entry"' "error entry"
expect "$out" 'warn:eventlog:ReportEventW L"ZORV - probe::EventLog   warning entry"' "warning entry"
expect "$out" 'trace:eventlog:ReportEventW L"ZORV - probe::EventLog   notice entry"' "notice entry"
refuse "$out" 'information entry' "level-6 event"

out=$(probe defaults)
expect "$out" 'err:eventlog:ReportEventW L"ZORV - probe::Defaults   default error 42"' "default error entry"
refuse "$out" 'information dropped' "message above the default threshold"
refuse "$out" 'debugstr' "debugger output with the defaults"

out=$(probe debugger)
expect "$out" 'OutputDebugStringA "ZORV - probe::Debugger   debugger line with argument"' "debugger line"

out=$(probe stdout)
expect "$out" 'probe::Stdout   standard output line' "standard output line"
# The whole line of a 3000-character message: name, three blanks, the message cut at 2047.
long=$(printf '%s\n' "$out" | grep '^probe::Long   x*$' | awk '{ print length($0) }')
[ "$long" = 2061 ] || { echo "standard output line of a long message has length '$long', not 2061"; status=1; }

[ $status -eq 0 ] && echo "all sinks as expected"
exit $status
