# Killed by a signal, or crashing: the terminal is back in its normal mode
# and the process ends as the signal makes it end.
source "${TILDESHOW_E2E_LIB:?}" "$@"

doc=$(printf 'Some text\n' | ts_fixture signals "Signals")
for signal in TERM HUP INT QUIT SEGV; do
  ts_start "$doc"
  ts_wait_for "Row=0001,Col=001"
  kill -s "$signal" "$(ts_viewer_pid)"
  expected=$((128 + $(kill -l "$signal")))
  ts_expect_eq "$(ts_wait_exit)" "$expected" "exit status after SIG$signal"
  ts_expect_terminal_restored
done

echo "PASS"
