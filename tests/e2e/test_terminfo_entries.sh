# Every terminal its own way: for each terminfo entry Debian ships for the
# terminals in use, a viewing that draws colours, scrolls, pages, prompts
# and quits writes only sequences the entry defines, checked against the
# entry itself (infocmp and tparm, at test time). A terminal that cannot
# move its cursor gets the text, as a pipe does, and not one escape byte.
source "${TILDESHOW_E2E_LIB:?}" "$@"

check=$(dirname "${BASH_SOURCE[0]}")/terminfo_check.py
doc=$(
  {
    printf '~1EYellow~1F, ~4Fwhite on red~1F, ~9Eblinking~1F, ~70grey~1F and ~0Fblack\n'
    printf '╔══╗ box ½ é ░▒▓\n'
    for i in $(seq 3 60); do printf 'Line %d of the text, long enough to be scrolled right %080d\n' "$i" 0; done
  } | ts_fixture entries "Entries"
)

for term in xterm xterm-256color screen tmux-256color linux vt100 vt220 ansi; do
  infocmp "$term" > /dev/null 2>&1 || fail "this system's terminfo has no $term (ncurses-base ships it)"
  ts_start -r TERM="$term" "$doc"
  ts_wait_for "Row=0001,Col=001"
  ts_keys Down Down
  ts_wait_for "Row=0003,Col=001"
  ts_keys PageDown Right
  ts_wait_for "Row=0026,Col=021"
  ts_keys Left Up f
  ts_wait_for "Enter string:"
  ts_type "Line 50"
  ts_keys Enter
  ts_wait_for "Row=0050,Col=001"
  ts_keys End Home Escape
  ts_expect_eq "$(ts_wait_exit)" "0" "exit status under TERM=$term"
  ts_expect_terminal_restored
  bytes=$(ts_recorded)
  [ -s "$bytes" ] || fail "nothing recorded under TERM=$term"
  python3 "$check" "$term" 25 80 "$bytes" >&2 || fail "TERM=$term: sequences its entry lacks"
done

# At 24 rows the title row goes to the window title: xterm's entries carry
# no tsl but the XT flag, which says xterm's own title is understood.
ts_start -r -y 24 TERM=xterm-256color "$doc"
ts_wait_for "Row=0001,Col=001"
ts_expect_eq "$(ts_tmux display -p -t "$TS_SESSION" '#{pane_title}')" "Entries" \
  "the window title at 24 rows under TERM=xterm-256color"
ts_keys PageDown Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status at 24 rows"
python3 "$check" xterm-256color 24 80 "$(ts_recorded)" >&2 ||
  fail "TERM=xterm-256color at 24 rows: sequences its entry lacks"

# TERM=dumb, in the database or not (TERM=unknown): the reader's text, one
# line on standard error, no escape byte at all.
for term in dumb unknown; do
  ts_start -r TERM="$term" "$doc"
  ts_expect_eq "$(ts_wait_exit)" "0" "exit status under TERM=$term"
  ts_wait_for "cannot move the cursor"
  bytes=$(ts_recorded)
  grep -q $'\x1b' "$bytes" && fail "an escape byte under TERM=$term: $(grep -a -m1 $'\x1b' "$bytes" | cat -v)"
  ts_expect_eq "$(ts_tmux capture-pane -p -S - -t "$TS_SESSION" | grep -c '^Yellow, white on red, blinking, grey and black$')" \
    "1" "the text under TERM=$term"
  ts_screen | grep -qF "tildeshow: TERM=$term cannot move the cursor; the text is written instead" ||
    fail "no line on standard error under TERM=$term"
  ts_expect_terminal_restored
done
echo "PASS"
