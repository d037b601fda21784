# A document's command runs with the user's shell on the real terminal: its
# output stays readable until the key at the continue message, which follows
# it; then the first page comes back whole. Under ask the reader decides;
# under deny nothing runs.
source "${TILDESHOW_E2E_LIB:?}" "$@"

continue_message="Press any key to continue......."
doc=$(printf 'Top line\nSecond line ~/X{echo hello; touch ran}\nThird line\n' | ts_fixture cmd "Commands")

ts_start "$doc" --commands=allow
ts_wait_for "$continue_message"
ts_expect_screen command
ts_expect_eq "$(ts_row 0)" "hello" "the command's output at the top left"
ts_expect_eq "$(ts_row 1)" "" "the line after the output"
ts_expect_eq "$(ts_row 2)" "$continue_message" "the continue message"
ts_expect_eq "$(ts_cursor)" "2 32" "cursor after the message"
[ -e "$TS_DIR/ran" ] || fail "the command did not run"
ts_keys x
ts_wait_for "Row=0001,Col=001"
ts_expect_eq "$(ts_row 0)" "$(printf '%36s%s' '' 'Commands')" "title after the command"
ts_expect_eq "$(ts_row 1)" "Top line" "first page after the command"
ts_expect_eq "$(ts_row 2)" "Second line" "the line of the command, cut at it"
ts_expect_eq "$(ts_row 3)" "Third line" "the rest of the page"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status"
ts_expect_terminal_restored

# Output longer than the screen: the terminal scrolls, the message follows the last line.
long=$(printf 'Long ~/X{seq 1 30}\n' | ts_fixture long "Long output")
ts_start "$long" --commands=allow
ts_wait_for "$continue_message"
ts_expect_eq "$(ts_row 23)" "30" "last line of the output"
ts_expect_eq "$(ts_row 0)" "7" "first line still on the screen"
ts_expect_eq "$(ts_row 24)" "$continue_message" "the message after it"
ts_keys x
ts_wait_for "Row=0001,Col=001"
ts_expect_eq "$(ts_row 1)" "Long" "first page after a long output"
ts_expect_eq "$(ts_row 2)" "" "nothing of the output left"
ts_keys Escape
ts_wait_exit > /dev/null

# A terminal taller than the screen: output that ends below row 24 is
# scrolled up into it, and the message follows it there.
ts_start -y 30 "$long" --commands=allow
ts_wait_for "$continue_message"
ts_expect_eq "$(ts_row 23)" "30" "last line of the output in a tall terminal"
ts_expect_eq "$(ts_row 24)" "$continue_message" "the message in a tall terminal"
ts_expect_eq "$(ts_row 25)" "" "nothing below the screen"
ts_keys x
ts_wait_for "Row=0001,Col=001"
ts_expect_eq "$(ts_row 1)" "Long" "first page after a long output in a tall terminal"
ts_expect_eq "$(ts_row 26)" "" "the output below the screen cleared"
ts_keys Escape
ts_wait_exit > /dev/null

# ask, the default: the command and the question; N runs nothing.
rm -f "$TS_DIR/ran"
ts_start "$doc"
ts_wait_for "Run this command? (Y/N)"
ts_screen | grep -qF "echo hello; touch ran" || fail "the command text is not shown"
ts_keys n
ts_wait_for "$continue_message"
ts_expect_eq "$(ts_row 1)" "Run this command? (Y/N)" "the question"
ts_expect_eq "$(ts_row 2)" "Not run: the answer was not Y." "the reason after N"
ts_expect_eq "$(ts_row 3)" "$continue_message" "the continue message after N"
ts_keys x
ts_wait_for "Row=0001,Col=001"
[ ! -e "$TS_DIR/ran" ] || fail "the command ran after N"
ts_keys Escape
ts_wait_exit > /dev/null

# Keys typed before the question never answer it: PgDn and y in one write
# bring the command's page up, and the y is dropped with the question on
# the screen. Esc then refuses this command and every later one of the
# viewing, which no longer ask.
page2=$({
  printf 'Top\n'
  for i in $(seq 2 30); do printf 'Line %d\n' "$i"; done
  printf 'Page two ~/X{touch ran}\n'
  for i in $(seq 32 50); do printf 'Line %d\n' "$i"; done
} | ts_fixture page2 "Page two")
ts_start "$page2"
ts_wait_for "Row=0001,Col=001"
ts_bytes_in_pieces 0 "1b 5b 36 7e 79"
ts_wait_for "Run this command? (Y/N)"
sleep 0.3
ts_screen | grep -qF "$continue_message" && fail "a y typed ahead answered the question"
ts_keys Escape
ts_wait_for "$continue_message"
ts_expect_eq "$(ts_row 2)" "Not run: Esc refused every command for the rest of this viewing." \
  "the reason after Esc"
ts_keys x
ts_wait_for "Row=0001,Col=001"
ts_keys PageDown
ts_wait_for "$continue_message"
ts_screen | grep -qF "Run this command?" && fail "asked again after Esc"
ts_expect_eq "$(ts_row 0)" "Not run: Esc refused every command for the rest of this viewing." \
  "the reason on the next pass"
ts_keys x
ts_wait_for "Row=0001,Col=001"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after Esc at the question"
ts_expect_terminal_restored
[ ! -e "$TS_DIR/ran" ] || fail "the command ran after a y typed ahead or Esc"

# ask, then Y: the question goes, and the command runs on the cleared
# screen from its top left corner, as under allow.
ts_start "$doc"
ts_wait_for "Run this command? (Y/N)"
ts_keys y
ts_wait_for "$continue_message"
ts_expect_eq "$(ts_row 0)" "hello" "the output at the top left after Y"
ts_expect_eq "$(ts_row 1)" "" "the line after the output after Y"
ts_expect_eq "$(ts_row 2)" "$continue_message" "the continue message after Y"
ts_screen | grep -qF "Run this command?" && fail "the question left on the command's screen"
[ -e "$TS_DIR/ran" ] || fail "the command did not run after Y"
ts_keys x Escape
ts_wait_exit > /dev/null
rm -f "$TS_DIR/ran"

# deny: no question, nothing runs.
ts_start "$doc" --commands=deny
ts_wait_for "$continue_message"
ts_screen | grep -qF "Run this command?" && fail "deny asked"
ts_expect_eq "$(ts_row 0)" "Not run: commands are off (--commands deny)." "the reason under deny"
ts_expect_eq "$(ts_row 1)" "$continue_message" "the continue message under deny"
ts_keys x
ts_wait_for "Row=0001,Col=001"
[ ! -e "$TS_DIR/ran" ] || fail "the command ran under deny"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status under deny"
echo "PASS"
