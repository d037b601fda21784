# A book in the terminal: the contents shows a part in place, with no
# question and no shell, then the continue message and the contents' top,
# each screen the C++ viewer's (pane_reference), which DOSBox's equals
# (tests/dosbox: the book case). A command that names anything but a part
# of the same book is asked about as ever. A text too large for one image
# is a book in memory, shown the same way.
source "${TILDESHOW_E2E_LIB:?}" "$@"

continue_message="Press any key to continue......."
text="$TS_DIR/news.txt"
book_text >"$text"
"$TS_BIN" make -t News -o "$TS_DIR/NEWS.EXE" "$text" 2> "$TS_DIR/make.log" ||
  fail "make refused the book: $(cat "$TS_DIR/make.log")"
[ -f "$TS_DIR/NEWS3.EXE" ] && [ ! -e "$TS_DIR/NEWS4.EXE" ] || fail "no book of 3 parts"

# The round trip, every screen compared.
ts_start "$TS_DIR/NEWS.EXE"
ts_wait_for "F3    Part 3 of 3: Version 1."
expect_pane_is_reference "the contents" "$TS_DIR/NEWS.EXE" --book
ts_keys F2
ts_wait_for "News (part 2 of 3)"
expect_pane_is_reference "part 2" "$TS_DIR/NEWS.EXE" --book F2
ts_keys Down
ts_wait_for "Row=0002"
expect_pane_is_reference "part 2 a line down" "$TS_DIR/NEWS.EXE" --book F2 Down
ts_keys Escape
ts_wait_for "$continue_message"
expect_pane_is_reference "Esc in the part" "$TS_DIR/NEWS.EXE" --book F2 Down Esc
ts_keys Space
ts_wait_for "A book of 3 parts"
expect_pane_is_reference "the contents again" "$TS_DIR/NEWS.EXE" --book F2 Down Esc Space
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status"
ts_expect_terminal_restored

# A part of another book in a part's place is an ordinary command: asked
# about, and N runs nothing.
"$TS_BIN" make -t "Other (part 3 of 3)" -o "$TS_DIR/NEWS3.EXE" "$TS_DIR/make.log" 2>/dev/null ||
  fail "make refused the stranger"
ts_start "$TS_DIR/NEWS.EXE"
ts_wait_for "A book of 3 parts"
ts_keys F3
ts_wait_for "Run this command? (Y/N)"
ts_screen | grep -qF "NEWS3.EXE" || fail "the command asked about is not shown"
ts_keys n
ts_wait_for "Not run: the answer was not Y."
ts_keys Space
ts_wait_for "A book of 3 parts"
ts_keys Escape
ts_wait_exit > /dev/null

# A text too large for one image is a book made in memory: its contents,
# and a part in place, as the files make writes show them.
cp "$text" "$TS_DIR/big.txt"
"$TS_BIN" make "$TS_DIR/big.txt" 2>/dev/null || fail "make refused big.txt"
ts_start "$TS_DIR/big.txt"
ts_wait_for "A book of 3 parts"
expect_pane_is_reference "the contents in memory" "$TS_DIR/big.exe" --book
ts_keys F3
ts_wait_for "big.txt (part 3 of 3)"
expect_pane_is_reference "part 3 in memory" "$TS_DIR/big.exe" --book F3
ts_keys Escape
ts_wait_for "$continue_message"
ts_keys Space
ts_wait_for "A book of 3 parts"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status of the book in memory"

# A self-displaying executable of a book carries every part and shows
# them the same way.
"$TS_BIN" make --native -t News -o "$TS_DIR/news" "$text" 2>/dev/null || fail "make --native refused"
TS_BIN=$TS_DIR/news ts_start
ts_wait_for "A book of 3 parts"
expect_pane_is_reference "the native contents" "$TS_DIR/NEWS.EXE" --book
ts_keys F2
ts_wait_for "News (part 2 of 3)"
expect_pane_is_reference "a native part" "$TS_DIR/NEWS.EXE" --book F2
ts_keys Escape
ts_wait_for "$continue_message"
ts_keys Space
ts_wait_for "A book of 3 parts"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status of the native book"
