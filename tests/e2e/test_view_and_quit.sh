# The first screen of a document in a real terminal, paging, and the screen
# and terminal that Esc leaves behind with --keep-screen, as on DOS (the
# shell's screen given back is test_pager_habits.sh's).
source "${TILDESHOW_E2E_LIB:?}" "$@"

doc=$(
  {
    echo "Shades: ░▒▓█ end"
    for i in $(seq 2 60); do echo "Line $i of the fixture"; done
  } | ts_fixture paging "Paging fixture"
)
ts_start --keep-screen "$doc"
ts_wait_for "Row=0001,Col=001"
ts_expect_screen first_page

# Title centred in the bar, the text from row 1, the status line on row 24.
ts_expect_eq "$(ts_row 0)" "$(printf '%33s%s' '' 'Paging fixture')" "title bar"
ts_expect_eq "$(ts_row 1)" "Shades: ░▒▓█ end" "first line with its shade glyphs"
ts_expect_eq "$(ts_row 23)" "Line 23 of the fixture" "last row of the window"
ts_expect_eq "$(ts_row 24)" "Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0001,Col=001" "status line"
# Bars black on light grey (0x70), the text bright white on blue (0x1F).
ts_row_colours 0 | grep -qF $'\e[30m\e[47m' || fail "title bar colours: $(ts_row_colours 0 | cat -v)"
ts_row_colours 24 | grep -qF $'\e[30m\e[47m' || fail "status line colours"
ts_row_colours 1 | grep -qF $'\e[97m\e[44mShades' || fail "text colours: $(ts_row_colours 1 | cat -v)"
ts_expect_eq "$(ts_cursor)" "24 79" "cursor after the status line"

ts_keys PageDown
ts_wait_for "Row=0024,Col=001"
ts_expect_eq "$(ts_row 1)" "Line 24 of the fixture" "first row after PgDn"
ts_expect_eq "$(ts_row 23)" "Line 46 of the fixture" "last row after PgDn"

ts_keys PageUp
ts_wait_for "Row=0001,Col=001"
ts_expect_eq "$(ts_row 1)" "Shades: ░▒▓█ end" "first row after PgUp"

# An ignored key changes nothing: PgDn typed after it lands where PgDn from
# the first page lands, and once its page shows, Tab has been read.
ts_keys Tab PageDown
ts_wait_for "Row=0024,Col=001"
ts_expect_eq "$(ts_row 1)" "Line 24 of the fixture" "first row after Tab and PgDn"
ts_expect_eq "$(ts_row 24)" "Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0024,Col=001" "status after Tab and PgDn"
ts_keys PageUp
ts_wait_for "Row=0001,Col=001"

ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after Esc"
ts_expect_screen quit
# The title and the text stay, row 24 is blank, the cursor at (23,0).
ts_expect_eq "$(ts_row 0)" "$(printf '%33s%s' '' 'Paging fixture')" "title kept"
ts_expect_eq "$(ts_row 1)" "Shades: ░▒▓█ end" "text kept"
ts_expect_eq "$(ts_row 23)" "Line 23 of the fixture" "row 23 kept"
ts_expect_eq "$(ts_row 24)" "" "row 24 blank"
ts_expect_eq "$(ts_cursor)" "23 0" "cursor after Esc"
ts_expect_terminal_restored
echo "PASS"
