#!/bin/sh
# Installs what the build, the tests and the demo need on a Debian machine (run as root).
# When another process holds apt's lock (an unattended upgrade, another apt-get), each apt-get
# waits for it, at most ZORV_APT_LOCK_SECONDS (default 300), and then stops naming the
# process that holds it.
set -eu
pkgs="cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 \
wine wine64 googletest nlohmann-json3-dev clang lld llvm libclang-rt-14-dev gdb chromium fonts-liberation"
lock_seconds=${ZORV_APT_LOCK_SECONDS:-300}
poll_seconds=${ZORV_APT_LOCK_POLL_SECONDS:-5}

# apt_get ARGS...: apt-get, started again while another process holds apt's lock (apt names it:
# "... It is held by process 1234 (unattended-upgr)").
apt_get() {
  errors=$(mktemp)
  waited=0
  while :; do
    if apt-get "$@" 2>"$errors"; then
      cat "$errors" >&2; rm -f "$errors"; return 0
    fi
    if ! grep -q "Could not get lock" "$errors"; then
      cat "$errors" >&2; rm -f "$errors"; return 1
    fi
    holder=$(sed -n 's/.*It is held by \(process [0-9]* ([^)]*)\).*/\1/p' "$errors" | head -n 1)
    [ -n "$holder" ] || holder="another process"
    if [ "$waited" -ge "$lock_seconds" ]; then
      echo "setup-debian: apt's lock is still held by $holder after $waited s; run this again once it has finished" >&2
      rm -f "$errors"; return 1
    fi
    [ "$waited" -gt 0 ] || echo "setup-debian: apt's lock is held by $holder; waiting for it (at most $lock_seconds s)" >&2
    sleep "$poll_seconds"
    waited=$((waited + poll_seconds))
  done
}

missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt_get update
  apt_get install -y --no-install-recommends $missing
fi
