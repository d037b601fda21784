# Helpers for the Windows tests, sourced after tests/e2e/lib.sh: wine and
# its prefix (made once per run by wine_prefix.sh), files made with make
# --windows and keys for wine's console.

TS_WINE=${WINE64:-/usr/lib/wine/wine64}
# The tests that run wine call this first.
need_wine() {
  if [ ! -x "$TS_WINE" ]; then
    echo "SKIPPED: wine64 is not installed ($TS_WINE); scripts/bootstrap installs it"
    exit 77
  fi
  [ -f "${WINEPREFIX:?the tests get WINEPREFIX from ctest}/system.reg" ] ||
    fail "no wine prefix in $WINEPREFIX: the test windows.prefix makes it"
}

# make_windows_file NAME TITLE [MAKE OPTION...]: $TS_DIR/NAME.txt made into
# NAME.exe with --windows and into the plain image NAME.img; the image's
# bytes lead NAME.exe unchanged but for the PE header's offset at 0x3C.
make_windows_file() {
  local name=$1 title=$2 out
  shift 2
  if ! out=$("$TS_BIN" make --windows -t "$title" -o "$TS_DIR/$name.exe" "$@" "$TS_DIR/$name.txt" 2>&1); then
    if [[ $out == *"without its Windows viewer"* ]]; then
      echo "SKIPPED: $out"
      exit 77
    fi
    fail "make --windows refused $name: $out"
  fi
  "$TS_BIN" make -t "$title" -o "$TS_DIR/$name.img" "$@" "$TS_DIR/$name.txt" >/dev/null 2>&1 ||
    fail "make refused $name"
  local size
  size=$(stat -c %s "$TS_DIR/$name.img")
  cmp -s <(head -c 60 "$TS_DIR/$name.img") <(head -c 60 "$TS_DIR/$name.exe") &&
    cmp -s <(tail -c +65 "$TS_DIR/$name.img") <(head -c "$size" "$TS_DIR/$name.exe" | tail -c +65) ||
    fail "the image in $name.exe differs from the plain image beyond 0x3C-0x3F"
}

start_windows_viewer() {  # FILE
  TS_BIN=$TS_WINE ts_start WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all "$1"
}

# Keys as tmux names them, or type:TEXT. Home and End go as xterm's
# sequences: wine's console does not read the ones tmux sends for them.
send_keys() {
  local k
  for k in "$@"; do
    case "$k" in
      type:*) ts_type "${k#type:}" ;;
      Home) ts_tmux send-keys -t "$TS_SESSION" -H 1b 5b 48 ;;
      End) ts_tmux send-keys -t "$TS_SESSION" -H 1b 5b 46 ;;
      *) ts_keys "$k" ;;
    esac
  done
}
