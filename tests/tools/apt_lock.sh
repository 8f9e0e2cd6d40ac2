#!/bin/sh
# apt_lock.sh SCRATCH_DIR: scripts/setup-debian.sh (which the demo runs first) against an apt
# lock that another process holds, with stand-ins for dpkg-query (every package missing),
# apt-get (refused for the lock as often as asked, with apt's own words) and sleep (no wait):
# it waits and then goes on, or stops after its bound naming the process that holds the lock;
# any other apt failure stops it at once.
root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"; scratch=$(cd "$1" && pwd)
fake="$scratch/bin"
mkdir -p "$fake"
cat > "$fake/dpkg-query" <<'EOF'
#!/bin/sh
exit 1
EOF
cat > "$fake/sleep" <<'EOF'
#!/bin/sh
exit 0
EOF
# Refused for the lock while $scratch/locked-calls says so; "broken" fails otherwise.
cat > "$fake/apt-get" <<EOF
#!/bin/sh
echo "\$*" >> "$scratch/calls"
left=\$(cat "$scratch/locked-calls")
if [ "\$left" = broken ]; then echo "E: Unable to locate package wine64" >&2; exit 100; fi
if [ "\$left" -gt 0 ]; then
  echo \$((left - 1)) > "$scratch/locked-calls"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (unattended-upgr)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
exit 0
EOF
chmod +x "$fake/dpkg-query" "$fake/sleep" "$fake/apt-get"
failures=0

# setup LOCKED_CALLS: runs the script; its exit status in $status, its standard error in $err.
setup() {
  echo "$1" > "$scratch/locked-calls"
  : > "$scratch/calls"
  PATH="$fake:$PATH" ZORV_APT_LOCK_SECONDS=20 ZORV_APT_LOCK_POLL_SECONDS=5 \
    sh "$root/scripts/setup-debian.sh" > "$scratch/out" 2> "$scratch/err"
  status=$?
  err=$(cat "$scratch/err")
}
expect() {   # expect WHAT CONDITION...
  what=$1; shift
  if "$@"; then echo "ok:   $what"; else
    echo "FAIL: $what (exit status $status)"; sed 's/^/  stderr: /' "$scratch/err"; sed 's/^/  apt-get /' "$scratch/calls"
    failures=$((failures + 1))
  fi
}

setup 2
expect "the lock is waited for, then apt-get goes on" \
  test "$status" -eq 0 -a "$(grep -c . "$scratch/calls")" -eq 4
expect "the wait is told once, naming the holder" \
  test "$(printf '%s\n' "$err" | grep -c "apt's lock is held by process 4242 (unattended-upgr); waiting for it (at most 20 s)")" -eq 1

setup 1000
expect "a lock held past the bound stops the setup" test "$status" -eq 1
expect "... after the bound's attempts" test "$(grep -c . "$scratch/calls")" -eq 5
expect "... naming the holder" \
  sh -c 'printf "%s\n" "$1" | grep -q "still held by process 4242 (unattended-upgr) after 20 s"' - "$err"

setup broken
expect "another failure stops the setup at once, apt's words shown" \
  test "$status" -eq 1 -a "$(grep -c . "$scratch/calls")" -eq 1 -a "$err" = "E: Unable to locate package wine64"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
