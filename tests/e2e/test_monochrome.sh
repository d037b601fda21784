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
echo "PASS"
