# Terminating and crash signals in every state of the viewer: drawing, at a
# prompt, during auto-scroll, while a document's command runs and after one. Each
# leaves the terminal as it found it (stty modes, cursor shown, wrap on,
# no colour left behind) and ends the process as the signal makes it end.
# While a command runs the interrupt keys belong to the command: the viewer
# lives on and comes back.
source "${TILDESHOW_E2E_LIB:?}" "$@"

# Every cell in a colour of its own, so that each frame is long and a signal
# is likely to come in the middle of one.
colour_line() {  # N
  local k
  for k in $(seq 0 39); do printf '~%02X%x' $(((($1 + k) * 7) % 256 | 1)) $((k % 16)); done
  printf '%s\n' " $1"
}
big=$(for i in $(seq 1 300); do colour_line "$i"; done | ts_fixture big "Big")
command=$(printf 'Top\nA command ~/X{sleep 5}\n' | ts_fixture command "Command")
quick=$(printf 'Top\nA command ~/X{true}\n' | ts_fixture quick "Quick")

# After tildeshow the pane writes text of its own: it must show in the
# terminal's default attributes, whatever the frame cut short was doing.
TS_AFTER_EXIT='printf "\r\nafter-exit\r\n"'
expect_normal_after() {  # WHAT
  ts_expect_terminal_restored
  ts_expect_eq "$(ts_pane_modes)" "$TS_NORMAL_MODES" "pane modes $1"
  ts_wait_for "after-exit"
  local row
  row=$(ts_screen | grep -nF "after-exit" | tail -1 | cut -d: -f1)
  ts_tmux capture-pane -p -e -t "$TS_SESSION" -S $((row - 1)) -E $((row - 1)) | grep -q '^after-exit' ||
    fail "attributes left behind $1: $(ts_tmux capture-pane -p -e -t "$TS_SESSION" -S $((row - 1)) -E $((row - 1)) | cat -v)"
}

child_of() {  # PID: waits for a child process of PID
  local deadline=$((SECONDS + 5))
  until pgrep -P "$1" > /dev/null; do
    [ $SECONDS -lt $deadline ] || fail "no command started"
    sleep 0.05
  done
}

enter() {  # STATE: starts tildeshow and brings it into STATE
  case $1 in
    drawing)
      ts_start "$big"
      ts_wait_for "Row=0001,Col=001"
      # Several long frames queued: the signal follows the keys at once.
      ts_keys PageDown PageDown End Home PageDown Right Right
      ;;
    prompt)
      ts_start "$big"
      ts_wait_for "Row=0001,Col=001"
      ts_keys f
      ts_wait_for "Enter string:"
      ts_type "half typed"
      ts_wait_for "half typed"
      ;;
    autoscroll)
      ts_start "$big"
      ts_wait_for "Row=0001,Col=001"
      ts_keys C-s Insert Insert Insert
      ts_wait_for "01234567 25"  # the status line keeps its Row during a run
      ;;
    command)
      ts_start "$command" --commands=allow
      child_of "$(ts_viewer_pid)"
      ;;
    after-command)
      # The signals act again as before the command, in raw mode once more.
      ts_start "$quick" --commands=allow
      ts_wait_for "Press any key to continue......."
      ts_keys x
      ts_wait_for "Row=0001,Col=001"
      ;;
  esac
}

# A command still running when the viewer ends is hung up with it: nothing
# of it is left to write after the shell has come back.
signal_in() {  # STATE SIGNAL
  enter "$1"
  pid=$(ts_viewer_pid)
  command_pid=
  [ "$1" != command ] || command_pid=$(pgrep -P "$pid")
  kill -s "$2" "$pid"
}
expect_ended_by() {  # STATE SIGNAL
  ts_expect_eq "$(ts_wait_exit)" "$((128 + $(kill -l "$2")))" "exit status after SIG$2 while $1"
  expect_normal_after "after SIG$2 while $1"
  if [ -n "$command_pid" ] && kill -0 "$command_pid" 2> /dev/null; then
    fail "the command outlived the viewer after SIG$2"
  fi
}

for state in drawing prompt autoscroll command after-command; do
  for signal in TERM HUP INT SEGV ABRT; do
    signal_in "$state" "$signal"
    if [ "$state" = command ] && [ "$signal" = INT ]; then
      # Ignored while the command runs, as system() does.
      sleep 0.2
      kill -0 "$pid" 2> /dev/null || fail "SIGINT while a command ran ended the viewer"
      pgrep -P "$pid" > /dev/null || fail "SIGINT to the viewer ended the command"
      continue
    fi
    expect_ended_by "$state" "$signal"
  done
done

# Every other signal whose default action ends a process does so as well,
# the terminal restored first.
for signal in USR1 USR2 ALRM VTALRM PROF XCPU PIPE SYS IO PWR RTMIN RTMAX; do
  for state in drawing command; do
    signal_in "$state" "$signal"
    expect_ended_by "$state" "$signal"
  done
done
# SIGXFSZ is how a file size limit shows itself: a write fails, the viewer
# goes on.
enter drawing
pid=$(ts_viewer_pid)
kill -s XFSZ "$pid"
sleep 0.2
kill -0 "$pid" 2> /dev/null || fail "SIGXFSZ ended the viewer"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after SIGXFSZ"
expect_normal_after "after SIGXFSZ"

# The interrupt and quit keys typed while a command runs end the command,
# not the viewer, which shows its continue message and goes on: the command
# has the terminal's foreground to itself.
for key in C-c 'C-\'; do
  enter command
  pid=$(ts_viewer_pid)
  ts_keys "$key"
  ts_wait_for "Press any key to continue......."
  kill -0 "$pid" 2> /dev/null || fail "$key ended the viewer"
  ts_keys x
  ts_wait_for "Row=0001,Col=001"
  ts_expect_eq "$(ts_row 1)" "Top" "the page after $key in the command"
  ts_keys Escape
  ts_expect_eq "$(ts_wait_exit)" "0" "exit status after $key in the command"
  expect_normal_after "after $key in the command"
done

# Stopped during auto-scroll under a shell with job control, as a user
# would stop it (in a pane without one the kernel ignores stop signals):
# the terminal is in its normal mode at the shell's prompt; after fg it is
# raw again, the screen repainted over what the shell wrote, the run going
# on. Ctrl+Z stops it, as it stops every full-screen program.
process_state() { ps -o stat= -p "$1" | cut -c1; }
ts_start_shell tmux-256color
rm -f "$TS_DIR"/stty.* "$TS_DIR"/viewer.pid "$TS_DIR"/exit.status
ts_at_prompt "stty -a > stty.before; clear"
ts_at_prompt "sh -c 'echo \$\$ > viewer.pid; exec \"\$0\" \"\$@\"' $(printf %q "$TS_BIN") $(printf %q "$big")"
ts_wait_for "Row=0001,Col=001"
pid=$(ts_viewer_pid)
pane_tty=$(ts_tmux display -p -t "$TS_SESSION" '#{pane_tty}')
ts_keys C-s Insert Insert Insert
ts_wait_for "01234567 25"
ts_keys C-z
ts_wait_for "Stopped"
[ "$(process_state "$pid")" = T ] || fail "Ctrl+Z did not stop the viewer"
ts_expect_normal_while_stopped "while the viewer was stopped"
ts_at_prompt "fg"
ts_wait_row 0 "$(printf '%38s%s' '' 'Big')"
ts_wait_row 24 "Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0001,Col=001"
ts_screen | grep -qF "ready>" && fail "not repainted after fg"
stty -a -F "$pane_tty" | grep -qw -- -icanon || fail "not raw again after fg"
before=$(ts_row 1)
deadline=$((SECONDS + 3))
while [ "$(ts_row 1)" == "$before" ]; do
  [ $SECONDS -lt $deadline ] || fail "the run did not go on after fg"
  sleep 0.05
done
ts_keys Escape
ts_wait_for "ready>"
ts_at_prompt "echo \$? > exit.status; stty -a > stty.after"
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after a stop and fg"
ts_expect_terminal_restored
ts_expect_eq "$(ts_pane_modes)" "$TS_NORMAL_MODES" "pane modes after a stop and fg"

# A command stopped from the terminal (Ctrl+Z reaches the command, which has
# the terminal's foreground) stops the viewer with it: the shell has the
# terminal in its normal mode; fg brings both back and the command goes on.
stopping=$(printf 'Top\nA command ~/X{echo waiting; sleep 1; echo resumed}\n' |
  ts_fixture stopping "Stopping" 2> /dev/null)
rm -f "$TS_DIR"/stty.*
ts_at_prompt "stty -a > stty.before; clear"
ts_at_prompt "$(printf %q "$TS_BIN") --commands=allow $(printf %q "$stopping")"
ts_wait_for "waiting"
ts_keys C-z
ts_wait_for "Stopped"
ts_expect_normal_while_stopped "while the command was stopped"
ts_at_prompt "fg"
ts_wait_for "resumed"
ts_wait_for "Press any key to continue......."
ts_keys x
ts_wait_for "Row=0001,Col=001"
ts_keys Escape
ts_wait_for "ready>"
ts_at_prompt "stty -a > stty.after"
deadline=$((SECONDS + 3))
until [ -s "$TS_DIR/stty.after" ]; do
  [ $SECONDS -lt $deadline ] || fail "the shell did not come back after the stopped command"
  sleep 0.05
done
ts_expect_terminal_restored

# The terminal itself going away (its pane closed) ends the viewer, during
# auto-scroll and while a command runs, without waiting for anything.
for state in autoscroll command; do
  enter "$state"
  pid=$(ts_viewer_pid)
  ts_tmux kill-pane -t "$TS_SESSION"
  deadline=$((SECONDS + 3))
  while kill -0 "$pid" 2> /dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the viewer outlived its terminal while $state"
    sleep 0.05
  done
done

echo "PASS"
