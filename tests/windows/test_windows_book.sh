# A book made with make --windows: every file of it an image with the
# Windows console viewer behind it. Under wine the contents' viewer shows a
# part beside it in place, with no question and no program started, then
# the continue message and the contents' top, each pane the C++ viewer's
# for the plain images of the same book.
source "${TILDESHOW_E2E_LIB:?}" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/windows_lib.sh"
need_wine

book_text | sed 's/$/\r/' >"$TS_DIR/news.txt"
mkdir "$TS_DIR/win" "$TS_DIR/plain"
if ! out=$("$TS_BIN" make --windows -t News -o "$TS_DIR/win/NEWS.EXE" "$TS_DIR/news.txt" 2>&1); then
  [[ $out == *"without its Windows viewer"* ]] && { echo "SKIPPED: $out"; exit 77; }
  fail "make --windows refused the book: $out"
fi
"$TS_BIN" make -t News -o "$TS_DIR/plain/NEWS.EXE" "$TS_DIR/news.txt" 2>/dev/null ||
  fail "make refused the book"
[ -f "$TS_DIR/win/NEWS3.EXE" ] || fail "no book of 3 parts: $out"

contents=$TS_DIR/plain/NEWS.EXE
start_windows_viewer "$TS_DIR/win/NEWS.EXE"
ts_wait_for "A book of 3 parts" 10
expect_pane_is_reference "the contents" "$contents" --book
send_keys F2
ts_wait_for "News (part 2 of 3)" 10
ts_screen | grep -qF "Run this command" && fail "a part was asked about"
expect_pane_is_reference "part 2" "$contents" --book F2
part_rows=$(ts_screen | sed -n 2,24p)
send_keys Escape
ts_wait_for "Press any key to continue......." 10
# Under wine this row shows in the console's default colours where the C++
# viewer has light grey on blue (what wine does with it is not ours to
# see): its text is compared.
ts_expect_eq "$(ts_screen | sed -n 2,24p)" "$part_rows" "the part's screen above the message"
ts_expect_eq "$(ts_row 24)" "Press any key to continue......." "the continue message"
send_keys Space
ts_wait_for "Row=0001,Col=001" 10
expect_pane_is_reference "the contents again" "$contents" --book F2 Esc Space
send_keys Escape
ts_expect_eq "$(ts_wait_exit 10)" "0" "exit status after Esc"
echo "PASS"
