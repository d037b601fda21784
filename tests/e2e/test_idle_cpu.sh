# A viewer that waits uses under 1% of a core: waiting for a key, and with
# auto-scroll paused (polling the keyboard and the clock).
source "${TILDESHOW_E2E_LIB:?}" "$@"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# CPU time used over 5 seconds, in hundredths of a second.
cpu_over_5s() {
  local pid=$1 before after hz
  hz=$(getconf CLK_TCK)
  before=$(cpu_ticks "$pid")
  sleep 5
  after=$(cpu_ticks "$pid")
  echo $(((after - before) * 100 / hz))
}

doc=$(for i in $(seq 1 200); do echo "Line $i"; done | ts_fixture idle "Idle")
ts_start "$doc"
ts_wait_for "Row=0001,Col=001"
pid=$(ts_viewer_pid)

used=$(cpu_over_5s "$pid")
echo "waiting for a key: ${used}/100 s of CPU in 5 s"
[ "$used" -lt 5 ] || fail "a viewer waiting for a key used ${used}/100 s in 5 s"

# Ctrl+S starts scrolling, the space bar pauses it.
# (The status line follows only when the run ends.)
ts_keys C-s
ts_wait_for "Line 30"
ts_keys Space
sleep 1  # a space typed during a wait is seen after that step
row=$(ts_row 1)
used=$(cpu_over_5s "$pid")
echo "auto-scroll paused: ${used}/100 s of CPU in 5 s"
ts_expect_eq "$(ts_row 1)" "$row" "the paused view"
[ "$used" -lt 5 ] || fail "a paused auto-scroll used ${used}/100 s in 5 s"

ts_keys Escape
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status"
echo "PASS"
