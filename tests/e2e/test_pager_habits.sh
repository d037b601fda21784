# The terminal as readers used to less and man have it: the viewer on the
# alternate screen and the shell's screen back after Esc (the last page kept
# with --keep-screen, as on DOS); Ctrl+C quits at once with status 130; the
# first pager key that does nothing says which keys do.
source "${TILDESHOW_E2E_LIB:?}" "$@"

alternate() { ts_tmux display -p -t "$TS_SESSION" '#{alternate_on}'; }
history() { ts_tmux capture-pane -p -S - -t "$TS_SESSION"; }
status_line="Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0001,Col=001"
doc=$(for i in $(seq 1 60); do printf 'Text line %02d\n' "$i"; done | ts_fixture pager "Pager")

# The viewer with these arguments, after the shell has written two lines.
start_after_shell() {  # ARGUMENTS...
  local binary=$TS_BIN
  TS_BIN=/bin/sh
  ts_start -c 'printf "shell line 1\nshell line 2\n"; exec "$0" "$@"' "$binary" "$@"
  TS_BIN=$binary
}

# --- Esc gives the shell's screen back, cursor and all; nothing of the
# document is left on it or in its history.
start_after_shell "$doc"
ts_wait_row 24 "$status_line"
ts_expect_eq "$(alternate)" "1" "the alternate screen while viewing"
ts_keys PageDown
ts_wait_for "Row=0024"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after Esc"
ts_expect_eq "$(alternate)" "0" "the normal screen after Esc"
ts_expect_eq "$(ts_row 0)" "shell line 1" "the shell's first line"
ts_expect_eq "$(ts_row 1)" "shell line 2" "the shell's second line"
ts_expect_eq "$(ts_row 2)" "" "nothing below them"
ts_expect_eq "$(ts_cursor)" "2 0" "the shell's cursor"
history | grep -q "Text line" && fail "the document in the terminal's history"
ts_expect_terminal_restored
ts_expect_eq "$(ts_pane_modes)" "$TS_NORMAL_MODES" "pane modes after Esc"

# --- --keep-screen: the normal screen all along, the last page kept.
start_after_shell --keep-screen "$doc"
ts_wait_row 24 "$status_line"
ts_expect_eq "$(alternate)" "0" "the normal screen with --keep-screen"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status with --keep-screen"
ts_expect_eq "$(ts_row 1)" "Text line 01" "the last page kept"
ts_expect_eq "$(ts_row 24)" "" "its status row blank"
ts_expect_eq "$(ts_cursor)" "23 0" "the cursor where the viewer left it"

# --- Ctrl+C quits at once, wherever the viewer stands: on a page, in a
# prompt, scrolling by itself. Status 130, the terminal as it was.
for where in page prompt scrolling; do
  start_after_shell "$doc"
  ts_wait_row 24 "$status_line"
  case $where in
    prompt)
      ts_keys f
      ts_wait_for "Enter string:"
      ;;
    scrolling)
      ts_keys C-s Insert Insert Insert
      ts_wait_for "Text line 25"
      ;;
  esac
  ts_keys C-c
  ts_expect_eq "$(ts_wait_exit)" "130" "exit status after Ctrl+C on a $where"
  ts_expect_terminal_restored
  ts_expect_eq "$(ts_pane_modes)" "$TS_NORMAL_MODES" "pane modes after Ctrl+C on a $where"
  ts_expect_eq "$(ts_row 1)" "shell line 2" "the shell's screen after Ctrl+C on a $where"
done

# --- The keys pager readers reach for. Typed where the viewer takes it (a
# prompt), q is a character; where it does nothing, the first of them says
# which keys do over the status line, until the next key; the next one says
# nothing.
notice="$(printf '%-63s' 'Esc quits · F finds · N goes to line · T writes · F1-F10 labels')"
ts_start "$doc"
ts_wait_row 24 "$status_line"
ts_keys f
ts_wait_for "Enter string:"
ts_type "q"
ts_wait_for "Enter string:  q"
ts_keys Escape
ts_wait_row 24 "$status_line"
ts_keys q
ts_wait_row 24 "${notice}Row=0001,Col=001"
ts_expect_eq "$(ts_row 1)" "Text line 01" "the page after q"
ts_keys Down
ts_wait_row 24 "${status_line/Row=0001/Row=0002}"
ts_keys h Space
sleep 0.3
ts_expect_eq "$(ts_row 24)" "${status_line/Row=0001/Row=0002}" "the second pager key"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after the pager keys"
echo "PASS"
