# A file made with make --windows, shown by its Windows viewer under wine
# in tmux and by the terminal viewer in tmux, after the same keys: paging,
# End, a search, a label, the write prompt, scrolling by itself and Esc. At
# every step but the scrolling both panes equal, cell for cell (glyph and
# PC attribute) and in the cursor, the C++ viewer's screen on the PcMachine
# after those keys. T writes the text through Windows files; Esc ends the
# viewer with status 0.
source "${TILDESHOW_E2E_LIB:?}" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/windows_lib.sh"
need_wine

{
  for i in $(seq 1 100); do
    case $i in
      40) printf 'Line 40 with a needle \xe2\x96\x91\xe2\x96\x92\xe2\x96\x93\r\n' ;;
      70) printf 'Line 70 with a needle too\r\n' ;;
      85) printf '%-30s~#3~CEis label three, blinking~1F in colour\r\n' 'Line 85 is a long line' ;;
      *) printf 'Line %d\r\n' "$i" ;;
    esac
  done
} > "$TS_DIR/doc.txt"
make_windows_file doc "Windows ═ viewer"
# The text as stored (code page 437), which T writes; text reads it from the
# Windows file.
"$TS_BIN" text "$TS_DIR/doc.exe" > "$TS_DIR/stored.txt" || fail "text refused the Windows file"

# STEP EXPECTED-TEXT TMUX-KEYS... -- KEY-NAMES...: sends the keys, waits
# for the text and a settled pane, and compares the pane with the C++
# viewer after every key named so far.
names=()
step() {
  local what=$1 expected=$2 keys=()
  shift 2
  while [ "$1" != "--" ]; do keys+=("$1"); shift; done
  shift
  names+=("$@")
  [ ${#keys[@]} -eq 0 ] || send_keys "${keys[@]}"
  ts_wait_for "$expected" 10
  expect_pane_is_reference "$what" "$TS_DIR/doc.img" "${names[@]}"
}

for viewer in windows terminal; do
  names=()
  rm -f "$TS_DIR/written.txt"
  if [ $viewer = windows ]; then start_windows_viewer "$TS_DIR/doc.exe"; else ts_start "$TS_DIR/doc.exe"; fi
  step "$viewer: the first page" "Row=0001,Col=001" --
  step "$viewer: PgDn" "Row=0024,Col=001" PageDown -- PgDn
  step "$viewer: End" "Row=0078,Col=001" End -- End
  step "$viewer: Home" "Row=0001,Col=001" Home -- Home
  step "$viewer: a search" "Row=0040,Col=001" f type:needle Enter -- f n e e d l e Enter
  step "$viewer: a label" "Row=0085,Col=031" F3 -- F3
  step "$viewer: the write prompt" "ENTER: written.txt" Home t type:written.txt -- Home t w r i t t e n . t x t
  step "$viewer: after the write" "Row=0001,Col=001" Enter -- Enter
  ts_wait_until "$viewer: the written file differs from the text" \
    cmp -s "$TS_DIR/stored.txt" "$TS_DIR/written.txt"
  # Ctrl+S scrolls by itself on the clock's ticks; Esc stops it and quits.
  send_keys C-s
  ts_wait_for "Line 30" 10
  send_keys Escape
  ts_expect_eq "$(ts_wait_exit 10)" "0" "$viewer: exit status after Esc"
  ts_expect_terminal_restored
done
echo "PASS"
