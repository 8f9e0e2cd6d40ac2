#!/bin/sh
# The long run: everything scripts/test.sh runs, with the soak cycles raised (ZORV_SOAK_CYCLES,
# 20000 by default instead of 1000). Arguments go to ctest as with scripts/test.sh, e.g.
#   ZORV_SOAK_CYCLES=100000 sh scripts/test-long.sh -L soak
set -eu
: "${ZORV_SOAK_CYCLES:=20000}"
export ZORV_SOAK_CYCLES
exec sh "$(dirname "$0")/test.sh" --timeout 7200 "$@"
