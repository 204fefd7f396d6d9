#!/bin/sh
# Starts or stops the Wine server of the prefix named by WINEPREFIX, for a
# whole test run. Usage: wine-server.sh start|stop
# Wine's helper processes outlive the command that starts them, holding its
# standard output and error; those go to a file, or the test runner would
# wait for them to close until the server stops.
set -eu
case "$1" in
start)
    mkdir -p "$WINEPREFIX"
    # A server of this prefix still on its way out (stopped a moment ago)
    # refuses a new one: it is waited for once.
    if ! wineserver -p >/dev/null 2>&1 </dev/null; then
        wineserver -w
        wineserver -p >/dev/null 2>&1 </dev/null
    fi
    if ! wine wineboot -i >"$WINEPREFIX/wineboot.log" 2>&1 </dev/null; then
        cat "$WINEPREFIX/wineboot.log"
        exit 1
    fi
    echo "Wine server running for $WINEPREFIX"
    ;;
stop)
    wineserver -k
    # The server ends its helpers before it goes; waiting here keeps none of
    # them past the test run.
    wineserver -w
    echo "Wine server stopped for $WINEPREFIX"
    ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
