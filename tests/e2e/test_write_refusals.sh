# Writing the document where it may not go, on a real terminal: the viewer
# never waits, the file stays as it was, and the status line says why until
# the next key.
source "${TILDESHOW_E2E_LIB:?}" "$@"

doc=$(printf 'Line %d\n' $(seq 1 40) | ts_fixture refusals "Refusals")
printf 'old\n' > "$TS_DIR/ro.txt"
chmod 0444 "$TS_DIR/ro.txt"
mkfifo "$TS_DIR/fifo"
mkdir "$TS_DIR/folder"
ts_start "$doc"
status="Row=0001,Col=001"
ts_wait_for "$status"

# The name typed, then the reason shown in the status line's help area.
cases=(
  "ro.txt|read-only file"
  "fifo|not a regular file"
  "/dev/tty|not a regular file"
  "folder|it is a folder"
  "missing/file.txt|no such folder"
)
for case in "${cases[@]}"; do
  name=${case%%|*}
  reason=${case#*|}
  ts_keys t
  ts_wait_for "ENTER:"
  ts_keys Home  # the field keeps the last name: Home empties it
  ts_type "$name"
  ts_keys Enter
  ts_wait_row 24 "$(printf '%-63s%s' "Not written: $reason" "$status")"
  ts_expect_eq "$(ts_row 1)" "Line 1" "the page after writing to $name"
  # Up on the first line changes nothing, yet the notice goes.
  ts_keys Up
  ts_wait_for "Esc=Quit,T=Write"
done
[ "$(cat "$TS_DIR/ro.txt")" = "old" ] || fail "the read-only file changed"
[ -p "$TS_DIR/fifo" ] || fail "the FIFO is no longer one"

# A write that works says nothing.
ts_keys t
ts_wait_for "ENTER:"
ts_keys Home
ts_type "written.txt"
ts_keys Enter
# The status line stays on the screen under the prompt, so only the file
# says the write has ended.
ts_wait_until "the file was not written" test -s "$TS_DIR/written.txt"
ts_wait_for "Esc=Quit,T=Write"

ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status"
ts_expect_terminal_restored
echo "PASS"
