# A storm of resizes while the view scrolls by itself, through sizes below
# 80x25 and above it: the viewer lives through it, and back at 80x25 the
# screen is one whole consistent frame; Esc still quits cleanly.
source "${TILDESHOW_E2E_LIB:?}" "$@"

doc=$(for i in $(seq 1 400); do printf 'Line %04d %s|\n' "$i" "$(printf '%069d' "$i")"; done |
  ts_fixture storm "Storm")
line() { printf 'Line %04d %s|' "$1" "$(printf '%069d' "$1")"; }
expected_frame() {  # ROW FIRST_LINE
  local r
  printf '%37s%s\n' '' 'Storm'
  for r in $(seq 0 22); do line $(($2 + r)); echo; done
  status_with_row "$1"
}
status_with_row() { printf 'Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=%04d,Col=001' "$1"; }

# The frame: title, 23 consecutive lines from the first row's, the status
# line with ROW (the status keeps its Row while a run lasts). Waits for it
# a while: the last resize may still be on its way.
expect_whole_frame() {  # ROW WHAT
  local screen first r deadline=$((SECONDS + 5))
  while :; do
    screen=$(ts_screen)
    first=$(sed -n 2p <<< "$screen" | cut -c6-9)
    if [[ $first =~ ^[0-9]{4}$ ]]; then
      [ "$screen" != "$(expected_frame "$1" "$((10#$first))")" ] || return 0
    fi
    [ $SECONDS -lt $deadline ] || break
    sleep 0.05
  done
  # Not whole: say where it differs.
  ts_expect_eq "$(wc -l <<< "$screen")" "25" "rows $2"
  ts_expect_eq "$(sed -n 1p <<< "$screen" | sed 's/ *$//')" "$(printf '%37s%s' '' 'Storm')" "title bar $2"
  first=$(sed -n 2p <<< "$screen" | cut -c6-9)
  [[ $first =~ ^[0-9]{4}$ ]] || fail "row 1 $2 is not a line: $(sed -n 2p <<< "$screen")"
  for r in $(seq 1 23); do
    ts_expect_eq "$(sed -n "$((r + 1))p" <<< "$screen")" "$(line $((10#$first + r - 1)))" "row $r $2"
  done
  ts_expect_eq "$(sed -n 25p <<< "$screen")" "$(status_with_row "$1")" "status line $2"
  fail "the frame $2 is not whole"
}

sizes=(60x15 100x40 79x24 81x26 20x5 80x25 1x1 200x60 80x24 79x25 40x30 120x10)
ts_start "$doc"
ts_wait_for "Row=0001,Col=001"
pid=$(ts_viewer_pid)
ts_keys C-s Insert Insert Insert  # the fastest pace: a step every tick
ts_wait_for "Line 0030"
for round in 1 2 3 4 5; do
  for size in "${sizes[@]}"; do
    ts_tmux resize-window -t "$TS_SESSION" -x "${size%x*}" -y "${size#*x}"
  done
  kill -0 "$pid" 2> /dev/null || fail "the viewer died in round $round of the storm"
done
ts_tmux resize-window -t "$TS_SESSION" -x 80 -y 25
# A space pauses the run, so that one frame can be read whole.
ts_keys Space
expect_whole_frame 1 "after the storm, paused"
# Still scrolling after the pause: the storm did not end the run.
before=$(ts_row 1)
ts_keys Space
deadline=$((SECONDS + 3))
while [ "$(ts_row 1)" == "$before" ]; do
  [ $SECONDS -lt $deadline ] || fail "the run did not go on after the storm"
  sleep 0.05
done

# A storm while the run keeps going, then one last resize to 80x25 and a
# key that stops the run: the status line comes back with the view's Row.
for size in "${sizes[@]}" "${sizes[@]}"; do
  ts_tmux resize-window -t "$TS_SESSION" -x "${size%x*}" -y "${size#*x}"
done
ts_tmux resize-window -t "$TS_SESSION" -x 80 -y 25
ts_keys Up
deadline=$((SECONDS + 5))
until [[ $(ts_row 24) =~ End,Row=([0-9]{4}),Col=001$ ]] && [ "${BASH_REMATCH[1]}" != 0001 ]; do
  [ $SECONDS -lt $deadline ] || fail "the status line never showed the view's Row"
  sleep 0.05
done
row=${BASH_REMATCH[1]}
expect_whole_frame "$((10#$row))" "after the run stopped"
ts_expect_eq "$(ts_row 1 | cut -c6-9)" "$row" "row 1 is the line of the Row field"

ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after the storms"
ts_expect_terminal_restored
ts_expect_eq "$(ts_pane_modes)" "$TS_NORMAL_MODES" "pane modes after the storms"
echo "PASS"
