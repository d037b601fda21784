# The PC colours on terminals of each kind: exact VGA RGB with COLORTERM
# truecolor, bright colours in bold where the terminal has only 8.
source "${TILDESHOW_E2E_LIB:?}" "$@"

doc=$(printf '~1EYellow on blue\n' | ts_fixture depth "Depths")

ts_start COLORTERM=truecolor "$doc"
ts_wait_for "Row=0001,Col=001"
ts_row_colours 0 | grep -qF $'\e[38;2;0;0;0m\e[48;2;170;170;170m' || fail "title bar in RGB: $(ts_row_colours 0 | cat -v)"
ts_row_colours 1 | grep -qF $'\e[38;2;255;255;85m\e[48;2;0;0;170mYellow' || fail "text in RGB: $(ts_row_colours 1 | cat -v)"
ts_keys Escape
ts_wait_exit > /dev/null

ts_start TERM=screen "$doc"
ts_wait_for "Row=0001,Col=001"
ts_expect_eq "$(ts_row 1)" "Yellow on blue" "text on an 8-colour terminal"
ts_row_colours 1 | grep -qE $'\e\\[1m(\e\\[[0-9;]*m)*\e\\[33m\e\\[44mYellow' || fail "bold yellow on blue: $(ts_row_colours 1 | cat -v)"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status"
ts_expect_terminal_restored
echo "PASS"
