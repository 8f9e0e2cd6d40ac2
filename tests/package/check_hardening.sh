#!/bin/sh
# check_hardening.sh OBJDUMP BINARY...: each shipped binary is built as cmake/ZorvHardening.cmake
# says. The stack protector's runtime is linked in (__stack_chk_fail and __stack_chk_guard among
# its symbols, or among those of BINARY.debug beside a stripped one); its DLL characteristics
# hold DYNAMIC_BASE, HIGH_ENTROPY_VA and NX_COMPAT; it imports Windows system DLLs only.
objdump=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for binary in "$@"; do
  symbols=$binary
  [ -f "$binary.debug" ] && symbols=$binary.debug
  table=$("$objdump" -t "$symbols")
  for symbol in __stack_chk_fail __stack_chk_guard; do
    printf '%s\n' "$table" | grep -q " $symbol\$" || fail "$binary: no $symbol (built without the stack protector)"
  done
  header=$("$objdump" -p "$binary")
  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    printf '%s\n' "$header" | grep -qw "$flag" || fail "$binary: $flag not set"
  done
  imports=$(sh "$here/../netdetect/check_imports.sh" "$objdump" "$binary") || fail "$binary: $imports"
done
[ "$failures" -eq 0 ] || exit 1
echo "stack protector, ASLR, high-entropy ASLR, DEP and system imports only: $*"
