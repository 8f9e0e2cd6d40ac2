#!/bin/sh
# Starts or stops the Wine server of the project's private prefix.
#   wine-prefix.sh start PREFIX   creates and boots the prefix, leaves a persistent wineserver
#   wine-prefix.sh stop PREFIX    ends that wineserver and every Wine process of the prefix
#   wine-prefix.sh remove PREFIX  stops it and deletes the prefix (about 700 MB: Wine copies its
#                                 system DLLs into every prefix)
#   wine-prefix.sh end PREFIX STATUS   at a test's end: remove when STATUS is 0, else stop (a
#                                 failed test's prefix stays for a look)
# Wine's background services inherit the standard handles of whoever starts them first, so
# the server and the boot run with stdin, stdout and stderr detached; otherwise CTest (or CI)
# waits on those pipes after the tests are done.
set -eu
cmd=$1
WINEPREFIX=$(mkdir -p "$2" && cd "$2" && pwd)
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "$cmd" in
  start)
    # Fails when the prefix's server already runs (started earlier, by hand or by wine-run):
    # then that one serves.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    /usr/lib/wine/wine64 wineboot -i </dev/null >/dev/null 2>&1
    # wineboot returns before its services settle; a short program proves the prefix is usable.
    /usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  end)
    [ "${3:-1}" = 0 ] && exec sh "$0" remove "$WINEPREFIX"
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  remove)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    # Only a prefix (or an empty folder) is deleted, never a folder named by mistake.
    if [ -f "$WINEPREFIX/system.reg" ] || [ -z "$(ls -A "$WINEPREFIX")" ]; then
      rm -rf "$WINEPREFIX"
    else
      echo "$0: $WINEPREFIX is not a Wine prefix; left as it is" >&2; exit 1
    fi
    ;;
  *) echo "usage: $0 start|stop|remove PREFIX, or end PREFIX STATUS" >&2; exit 2 ;;
esac
