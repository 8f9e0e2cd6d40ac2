#!/bin/sh
# Installs what the build, the tests and the demo need on a Debian machine (run as root).
set -eu
pkgs="cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 \
wine wine64 googletest nlohmann-json3-dev clang lld llvm libclang-rt-14-dev gdb"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends $missing
fi
