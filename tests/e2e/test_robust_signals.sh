# Terminating and crash signals in every state of the viewer: drawing, at a
# prompt, during auto-scroll and while a document's command runs. Each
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
  esac
}

for state in drawing prompt autoscroll command; do
  for signal in TERM HUP INT SEGV ABRT; do
    enter "$state"
    pid=$(ts_viewer_pid)
    kill -s "$signal" "$pid"
    if [ "$state" = command ] && [ "$signal" = INT ]; then
      # Ignored while the command runs, as system() does.
      sleep 0.2
      kill -0 "$pid" 2> /dev/null || fail "SIGINT while a command ran ended the viewer"
      pgrep -P "$pid" > /dev/null || fail "SIGINT to the viewer ended the command"
      continue
    fi
    ts_expect_eq "$(ts_wait_exit)" "$((128 + $(kill -l "$signal")))" "exit status after SIG$signal while $state"
    expect_normal_after "after SIG$signal while $state"
  done
done

# The interrupt and quit keys typed while a command runs end the command,
# not the viewer, which shows its continue message and goes on.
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
