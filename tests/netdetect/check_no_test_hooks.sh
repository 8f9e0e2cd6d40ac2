#!/bin/sh
# Fails when the shipped DLL carries any of the test build's machinery: it must export only the
# class (under both compilers' names), and its symbol table, when it has one, must hold nothing
# of the fault points, the sink observers or the other testing hooks.
#   check_no_test_hooks.sh <objdump> <ZorvNetDetect.dll>
objdump=$1
dll=$2
status=0

exports=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
[ -n "$exports" ] || { echo "no export table found in $dll"; exit 1; }
others=$(printf '%s\n' "$exports" | grep -Ev '^(_ZN9netDetect8ELWAWLAN|_ZT[IVS]N9netDetect8ELWAWLANE|\?.*ELWAWLAN@netDetect@@)' || true)
if [ -n "$others" ]; then
  echo "exports beyond the class:"; printf '%s\n' "$others"; status=1
fi

hooks='ShouldFail|ArmFault|DisarmFault|FaultPointHits|Observer|RaiseInsideTrappedCall|ExceptionToRaiseInTrap|7testing|CallHooks|ResetTarskChannel|ResetProductSettings'
found=$("$objdump" -t "$dll" | grep -E "$hooks" || true)
if [ -n "$found" ]; then
  echo "test machinery in the shipped DLL:"; printf '%s\n' "$found"; status=1
fi

[ $status -eq 0 ] && echo "$(printf '%s\n' "$exports" | wc -l) exports, all of the class; no test hooks"
exit $status
