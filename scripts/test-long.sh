#!/bin/sh
# The long run: everything scripts/test.sh runs, with the soak cycles raised (ZORV_SOAK_CYCLES,
# 20000 by default instead of 1000), the host build's tests under the sanitizers ten times over
# (ZORV_HOST_REPEAT; races that a single run misses) and each fuzz target for ZORV_FUZZ_SECONDS
# (900 by default) from its seeds and what earlier runs kept in build-host/fuzz-corpus/.
# Arguments go to ctest as with scripts/test.sh, e.g.
#   ZORV_SOAK_CYCLES=100000 sh scripts/test-long.sh -L soak
set -eu
: "${ZORV_SOAK_CYCLES:=20000}"
: "${ZORV_FUZZ_SECONDS:=900}"
: "${ZORV_HOST_REPEAT:=10}"
export ZORV_SOAK_CYCLES ZORV_FUZZ_SECONDS ZORV_HOST_REPEAT
exec sh "$(dirname "$0")/test.sh" --timeout 7200 "$@"
