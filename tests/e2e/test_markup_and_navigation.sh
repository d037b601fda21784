# Navigation and markup on a real terminal: the Row field after PgDn, End
# and Home; the opening colour; the bars replaced by the text; the key
# restriction; a go-to-top on the first page that does not trap the user.
source "${TILDESHOW_E2E_LIB:?}" "$@"

# 100 lines: the last full page starts at line 78.
doc=$(
  {
    echo "~4ERed opening"
    for i in $(seq 2 4); do echo "Line $i"; done
    echo "~2FGreen from line 5"
    for i in $(seq 6 100); do echo "Line $i"; done
  } | ts_fixture colours "Colours"
)
ts_start "$doc"
ts_wait_for "Row=0001,Col=001"
# (capture-pane writes attributes only where they change.)
# Yellow on red (0x4E) from the opening code; green (0x2F) after line 5's code.
ts_row_colours 1 | grep -qF $'\e[93m\e[41mRed opening' || fail "opening colour: $(ts_row_colours 1 | cat -v)"
ts_row_colours 6 | grep -qF $'\e[97m\e[42mLine 6' || fail "line 6 colour: $(ts_row_colours 6 | cat -v)"

ts_keys PageDown
ts_wait_for "Row=0024,Col=001"
ts_expect_eq "$(ts_row 1)" "Line 24" "top row after PgDn"
ts_keys End
ts_wait_for "Row=0078,Col=001"
ts_expect_eq "$(ts_row 1)" "Line 78" "top row after End"
ts_expect_eq "$(ts_row 23)" "Line 100" "bottom row after End"
# End applies no opening colour: the window keeps the colour last drawn.
ts_row_colours 1 | grep -qF $'\e[97m\e[42mLine 78' || fail "colour after End: $(ts_row_colours 1 | cat -v)"
ts_keys Home
ts_wait_for "Row=0001,Col=001"
ts_row_colours 1 | grep -qF $'\e[93m\e[41mRed opening' || fail "colour after Home: $(ts_row_colours 1 | cat -v)"
ts_keys Escape
ts_wait_exit > /dev/null

# Title and status replaced by the text, at once; the keys restricted. The
# text is longer than a page, so that PgDn and Down would move it.
bars=$({
  printf 'First ~/H{A new title}~/F{Only F1 and Esc work here}~/P\nSecond\n~#1Label one\n'
  for i in $(seq 4 40); do printf 'Line %d\n' "$i"; done
} | ts_fixture bars "Old title")
ts_start --keep-screen "$bars"
ts_wait_for "Row=0001,Col=001"
ts_expect_eq "$(ts_row 0)" "A new title" "title replaced, left-aligned"
ts_expect_eq "$(ts_row 24)" "$(printf '%-63s%s' 'Only F1 and Esc work here' 'Row=0001,Col=001')" "status text replaced"
# Esc after them quits where the view stands, which shows once it has
# quit (the last page kept): an N that opened its prompt would have taken
# the Esc instead.
ts_keys PageDown Down N Escape
ts_expect_eq "$(ts_wait_exit)" "0" "Esc after the restricted keys"
ts_expect_eq "$(ts_row 1)" "First" "the restricted keys do nothing"
ts_expect_eq "$(ts_row 0)" "A new title" "title after the restricted keys"
ts_start "$bars"
ts_wait_for "Row=0001,Col=001"
ts_keys F1
ts_wait_for "Row=0003,Col=001"
ts_expect_eq "$(ts_row 1)" "Label one" "F1 jumps to label 1"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "Esc under the restriction"

# A go-to-top on the first page: the page shows and Esc quits.
top=$(printf 'Top of the page\nSecond ~/T line\nThird\n' | ts_fixture top "Go to top")
ts_start "$top"
ts_wait_for "Row=0001,Col=001"
ts_expect_eq "$(ts_row 1)" "Top of the page" "the page shows"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "Esc after a go-to-top on the first page"
ts_expect_terminal_restored
echo "PASS"
