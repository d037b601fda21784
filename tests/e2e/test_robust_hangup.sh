# Nothing outlives the reader. A viewer whose terminal goes away ends, even
# one that ignores the hang-up signal (as under nohup) and is scrolling by
# itself, asking the terminal for no key. A document's command that ignores
# the hang-up the viewer passes on is killed half a second later, with
# everything in its process group.
source "${TILDESHOW_E2E_LIB:?}" "$@"

long=$(for i in $(seq 1 3000); do printf 'Line %d\n' "$i"; done | ts_fixture long "Long")
stubborn=$(printf 'Top\nA command ~/X{trap "" HUP; sleep 30}\n' | ts_fixture stubborn "Stubborn")

# gone PID WHAT: PID ends within five seconds, else it is killed and WHAT fails.
gone() {
  local deadline=$((SECONDS + 5))
  while kill -0 "$1" 2> /dev/null; do
    if [ $SECONDS -ge $deadline ]; then
      kill -KILL "$1" 2> /dev/null || true
      fail "$2"
    fi
    sleep 0.05
  done
}

scrolled() { [ "$(ts_row 1)" != "Line 1" ]; }
command_started() { pgrep -P "$pid" > /dev/null; }
sleep_started() { pgrep -g "$group" -x sleep > /dev/null; }

# SIGHUP ignored from the start, which the viewer keeps: the terminal going
# away is then seen only as the end of its input.
real_bin=$TS_BIN
TS_BIN=$TS_DIR/ignoring-hangups
printf '#!/bin/sh\ntrap "" HUP\nexec %q "$@"\n' "$real_bin" > "$TS_BIN"
chmod +x "$TS_BIN"
for how in reading scrolling; do
  ts_start "$long"
  ts_wait_for "Row=0001,Col=001"
  if [ $how = scrolling ]; then
    ts_keys C-s Insert Insert Insert
    ts_wait_until "the view never scrolled" scrolled
  fi
  pid=$(ts_viewer_pid)
  ts_tmux kill-server
  gone "$pid" "the viewer $how went on after its terminal went away"
done
TS_BIN=$real_bin

# The command ignores the hang-up; the viewer, hung up itself, ends it.
ts_start "$stubborn" --commands=allow
pid=$(ts_viewer_pid)
ts_wait_until "no command started" command_started
group=$(pgrep -P "$pid")
ts_wait_until "the command started no sleep" sleep_started
kill -HUP "$pid"
ts_expect_eq "$(ts_wait_exit)" "$((128 + $(kill -l HUP)))" "exit status after SIGHUP"
ts_expect_terminal_restored
# Killed, its processes are gone once reaped, a moment later; one that
# outlived the viewer would sleep on for half a minute.
group_left() { ! pgrep -g "$group" > /dev/null; }
ts_wait_until "the command's process group outlived the viewer" group_left
