# NO_COLOR, or a terminal without colours: the machine is a monochrome
# adapter in mode 7, and attributes show as it shows them.
source "${TILDESHOW_E2E_LIB:?}" "$@"

doc=$(printf 'Plain text\n' | ts_fixture mono "Mono")
for setting in NO_COLOR=1 TERM=vt100; do
  ts_start "$setting" "$doc"
  ts_wait_for "Row=0001,Col=001"
  ts_expect_eq "$(ts_row 1)" "Plain text" "text under $setting"
  screen=$(ts_screen_colours)
  # The bars in reverse video, the text bright; no colour at all.
  ts_row_colours 0 | grep -qE $'\e\\[([0-9]+;)*7m' || fail "title bar under $setting: $(ts_row_colours 0 | cat -v)"
  ts_row_colours 1 | grep -qE $'\e\\[([0-9]+;)*1m(\e\\[[0-9;]*m)*Plain' || fail "text under $setting: $(ts_row_colours 1 | cat -v)"
  if grep -qE $'\e\\[([0-9]+;)*(3[0-8]|4[0-8]|9[0-7]|10[0-7])(;[0-9]+)*m' <<< "$screen"; then
    fail "colours under $setting: $(cat -v <<< "$screen" | head -3)"
  fi
  ts_keys Escape
  ts_expect_eq "$(ts_wait_exit)" "0" "exit status under $setting"
  ts_expect_terminal_restored
done

# A blank cell takes its own attribute, as the machine has it: a window
# cleared bright (0x0F) after a page in 0x07 has bright blanks, one cleared
# underlined (0x01, foreground 1) underlined ones. The pane's window rows
# then need no attribute change after the first (capture-pane writes one
# wherever a cell's attributes differ from the cell before).
pages=$({
  printf '~07Page one
'
  for i in $(seq 2 22); do echo "Line $i"; done
  printf 'Line 23 ends bright~0F
'
  for i in $(seq 24 45); do echo "Line $i"; done
  printf 'Line 46 ends underlined~01
'
  for i in $(seq 47 80); do echo "Line $i"; done
} | ts_fixture pages "Pages")
ts_start NO_COLOR=1 "$pages"
ts_wait_for "Row=0001,Col=001"
for page in "0024 1" "0047 4"; do
  set -- $page
  ts_keys PageDown
  ts_wait_for "Row=$1,Col=001"
  window=$(ts_tmux capture-pane -p -e -N -t "$TS_SESSION" | sed -n '2,24p')
  ts_expect_eq "$(head -1 <<< "$window" | grep -oE $'^(\e\\[[0-9;]*m)*' | grep -c $'\e\\[0;'"$2"'m')" "1" \
    "the page from row $1 in SGR $2"
  changes=$(sed '1s/^\(\x1b\[[0-9;]*m\)*//' <<< "$window" | grep -c $'\x1b' || true)
  ts_expect_eq "$changes" "0" "attribute changes in the window from row $1: $(cat -v <<< "$window" | head -3)"
done
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after the pages"
echo "PASS"
