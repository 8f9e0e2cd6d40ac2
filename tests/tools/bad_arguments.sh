#!/bin/sh
# bad_arguments.sh WINE_RUN NDCTL SCRATCH_DIR: every bad command line in the table below must
# end with exit status 2 and its message on standard error followed by a one-line hint (never
# the whole help), and print nothing on standard output: ndctl prints its first line before
# its first call into the DLL, so an empty standard output shows that the module was never
# called. Some cases prove that what comes before the bad part was taken (--opt=value, "--").
wine_run=$1; ndctl=$2; scratch=$3
. "$(dirname "$0")/../../scripts/wine-program.sh"
mkdir -p "$scratch"
: > "$scratch/empty.bin"
head -c 2709 /dev/zero > "$scratch/too-big.bin"
failures=0

check() {   # check PATTERN ARGS...
  pattern=$1; shift
  run_wine_program "$scratch/out" "$scratch/err" "$ndctl" "$@"
  status=$program_status
  if [ "$status" -ne 2 ] || [ -s "$scratch/out" ] || ! grep -Eq -- "$pattern" "$scratch/err" ||
     [ "$(wc -l < "$scratch/err")" -ne 2 ] || ! sed -n 2p "$scratch/err" | grep -q "^usage: .*--help)$"; then
    echo "FAIL: ndctl $*: exit status $status, expected 2, a message matching: $pattern, and a one-line hint"
    sed 's/^/  stdout: /' "$scratch/out"; sed 's/^/  stderr: /' "$scratch/err"
    failures=$((failures + 1))
  else
    echo "ok:   ndctl $*  ->  $(head -n 1 "$scratch/err")"
  fi
}

check "unknown command fly$"                      fly
check "unknown command stauts; did you mean status\?" stauts
check "no command given"
check 'SCAN must be a whole number of seconds, not "x"' arm 30 x
check 'WAIT must be a whole number of seconds, not "soon"' arm soon 60
check "SCAN -5 is out of range \(0 to 4294967295\)" arm 30 -5
check "SCAN 4294967296 is out of range \(0 to 4294967295\)" arm 30 4294967296
check "--events -1 is out of range"               watch --events=-1
check "--seconds 99999999999 is out of range"     watch --seconds 99999999999
check 'wait-seconds must be a whole number of seconds, not "abc"' --wait-seconds=abc status
check "unknown option --seconds for status"       --wait-seconds=5 status --seconds=3
check "--json takes no value"                     --json=yes status
check "cannot open the configuration block file -block.bin: No such file or directory$" rw-config --power-arg=3 -- -block.bin
check "arm takes 2 arguments \(WAIT SCAN\), got 3$" arm -- 30 60 --json
check "arm takes 2 arguments \(WAIT SCAN\), got 1$" arm 30
check "rw-config takes 1 argument \(FILE\), got 0$" rw-config
check "status takes no arguments, got 1$"         status now
check "MAC must be six hex bytes"                 arp-offload 00:1b:21:0a:0b 192.168.1.20
check "MAC must be six hex bytes"                 arp-offload 00:1b:21:0a:0b:zz 192.168.1.20
check "MAC must be six hex bytes"                 arp-offload 00:1b-21:0a:0b:0c 192.168.1.20
check "IP must be an IPv4 address"                arp-offload 00:1b:21:0a:0b:0c 192.168.1
check "IP must be an IPv4 address"                arp-offload 00:1b:21:0a:0b:0c 192.168.1.256
check "cannot open the configuration block file"  rw-config "$scratch/no-such-file.bin"
check "holds 0 bytes"                             rw-config "$scratch/empty.bin"
check "holds 2709 bytes"                          rw-config "$scratch/too-big.bin"
check '--power-arg must be a whole number, not "x"' rw-config "$scratch/too-big.bin" --power-arg x
check "cannot write the packet file .*packet.bin: No such file or directory$" rw-reason --packet-out "$scratch/no-such-folder/packet.bin"
check '--seconds must be a whole number of seconds, not "soon"' watch --seconds soon
check "--seconds needs a whole number of seconds" watch --seconds
check "--simulate needs bind or unbind"           watch --simulate reboot
check "--power-test needs ok, fail, off or none"  --power-test maybe status
check '--wait-seconds must be a whole number of seconds, not "x"' --wait-seconds x status
check "unknown option --seconds for status"       status --seconds 3
check "clear takes no arguments, got 1$"          clear now

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
