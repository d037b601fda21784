# No 80x25 text screen: the viewer's own refusal, in plain text, exit 0.
source "${TILDESHOW_E2E_LIB:?}" "$@"

doc=$(printf 'Some text\n' | ts_fixture refused "Refused")
message="Wrong video mode, cannot display text"

for size in "79 25" "80 24"; do
  set -- $size
  ts_start -x "$1" -y "$2" "$doc"
  ts_expect_eq "$(ts_wait_exit)" "0" "exit status at $1x$2"
  ts_expect_eq "$(ts_row 0)" "$message" "the refusal at $1x$2"
  ts_expect_eq "$(ts_row 1)" "" "nothing else drawn at $1x$2"
  ts_expect_terminal_restored
done

# A file that is not a document: one line on standard error, status 2, nothing on the terminal.
printf 'MZ but not an image' > "$TS_DIR/bad.img"
status=0
"$TS_BIN" view "$TS_DIR/bad.img" > "$TS_DIR/out" 2> "$TS_DIR/err" || status=$?
ts_expect_eq "$status" "2" "exit status for a bad file"
ts_expect_eq "$(wc -l < "$TS_DIR/err")" "1" "lines of the refusal"
grep -q "^tildeshow: $TS_DIR/bad.img: " "$TS_DIR/err" || fail "refusal: $(cat "$TS_DIR/err")"
[ ! -s "$TS_DIR/out" ] || fail "something was written to standard output"
echo "PASS"
