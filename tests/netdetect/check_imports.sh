#!/bin/sh
# check_imports.sh OBJDUMP BINARY: fails when BINARY imports anything but Windows system DLLs.
objdump=$1
dll=$2
allowed='^(kernel32|advapi32|ole32|ws2_32|version|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$'
imports=$("$objdump" -p "$dll" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || { echo "no import table found in $dll"; exit 1; }
bad=$(printf '%s\n' "$imports" | grep -Ev "$allowed" || true)
if [ -n "$bad" ]; then
  echo "unexpected imports:"; printf '%s\n' "$bad"; exit 1
fi
printf 'imports: %s\n' $imports
