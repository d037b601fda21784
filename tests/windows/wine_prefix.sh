#!/bin/bash
# The wine prefix the Windows tests share, in the build folder (never the
# user's home): `boot` makes it afresh once per test run, `stop` ends its
# wine server. Exit status 77 where wine is not installed.
# usage: wine_prefix.sh boot|stop PREFIX
set -u
action=$1
prefix=$2
wine=${WINE64:-/usr/lib/wine/wine64}
server=${WINESERVER:-/usr/lib/wine/wineserver64}
if [ ! -x "$wine" ]; then
  echo "SKIPPED: wine64 is not installed ($wine); scripts/bootstrap installs it"
  exit 77
fi
case "$action" in
  boot)
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    started=$SECONDS
    WINEPREFIX=$prefix WINEDEBUG=-all timeout 170 "$wine" wineboot -i >/dev/null 2>&1
    WINEPREFIX=$prefix timeout 60 "$server" -w
    [ -f "$prefix/system.reg" ] || { echo "FAIL: wineboot made no prefix in $prefix"; exit 1; }
    echo "wine prefix booted in $((SECONDS - started)) s: $prefix"
    ;;
  stop)
    [ -d "$prefix" ] && WINEPREFIX=$prefix "$server" -k 2>/dev/null
    echo "wine server of $prefix stopped"
    ;;
  *)
    echo "usage: wine_prefix.sh boot|stop PREFIX" >&2
    exit 2
    ;;
esac
exit 0
