#!/bin/sh
# The long run of everything scripts/test.sh runs: the Wine suite, the host build's tests under
# the sanitizers ten times over (races that a single run misses), and each fuzz target for
# ZORV_FUZZ_SECONDS (default 900) from its seeds and what earlier runs kept in
# build-host/fuzz-corpus/. Arguments go to ctest, as with scripts/test.sh.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
ZORV_FUZZ_SECONDS=${ZORV_FUZZ_SECONDS:-900} ZORV_HOST_REPEAT=${ZORV_HOST_REPEAT:-10} \
  exec sh "$root/scripts/test.sh" "$@"
