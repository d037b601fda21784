# A resize repaints the whole screen; a terminal shrunk below 80x25 while
# the document shows keeps what fits.
source "${TILDESHOW_E2E_LIB:?}" "$@"

doc=$(for i in $(seq 1 60); do printf 'Line %02d %s\n' "$i" "$(printf 'x%.0s' $(seq 1 70))"; done |
  ts_fixture resize "Resize")
ts_start "$doc"
ts_wait_for "Row=0001,Col=001"
line1="Line 01 $(printf 'x%.0s' $(seq 1 70))"

ts_tmux resize-window -t "$TS_SESSION" -x 100 -y 30
ts_keys PageDown
ts_wait_for "Row=0024,Col=001"
ts_expect_eq "$(ts_row 1)" "Line 24 $(printf 'x%.0s' $(seq 1 70))" "row 1 in a larger terminal"
ts_expect_eq "$(ts_row 25)" "" "below the screen"

ts_tmux resize-window -t "$TS_SESSION" -x 70 -y 20
ts_keys PageUp
ts_wait_row 1 "${line1:0:70}"
ts_expect_eq "$(ts_row 19)" "Line 19 $(printf 'x%.0s' $(seq 1 62))" "the last row that fits"

ts_tmux resize-window -t "$TS_SESSION" -x 80 -y 25
ts_wait_row 24 "Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0001,Col=001"
ts_expect_eq "$(ts_row 1)" "$line1" "row 1 repainted whole"
ts_expect_eq "$(ts_row 0)" "$(printf '%37s%s' '' 'Resize')" "title repainted"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status"
ts_expect_terminal_restored
echo "PASS"
