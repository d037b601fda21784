# No text screen (standard output not a terminal): the viewer's own
# refusal, in plain text, exit 0. A terminal too small is refused before the
# viewer starts (test_terminal_first_contact.sh).
source "${TILDESHOW_E2E_LIB:?}" "$@"

doc=$(printf 'Some text\n' | ts_fixture refused "Refused")
message="Wrong video mode, cannot display text"

# Standard output not a terminal: the bell and the message, nothing else.
status=0
"$TS_BIN" view "$doc" > "$TS_DIR/out" < /dev/null || status=$?
ts_expect_eq "$status" "0" "exit status with output to a file"
cmp -s "$TS_DIR/out" <(printf '\a%s\n' "$message") || fail "output: $(cat -v "$TS_DIR/out")"

# A file that is not a document: one line on standard error, status 2, nothing on the terminal.
printf 'not an image' > "$TS_DIR/bad.img"
status=0
"$TS_BIN" view "$TS_DIR/bad.img" > "$TS_DIR/out" 2> "$TS_DIR/err" || status=$?
ts_expect_eq "$status" "2" "exit status for a bad file"
ts_expect_eq "$(wc -l < "$TS_DIR/err")" "1" "lines of the refusal"
grep -q "^tildeshow: $TS_DIR/bad.img: " "$TS_DIR/err" || fail "refusal: $(cat "$TS_DIR/err")"
[ ! -s "$TS_DIR/out" ] || fail "something was written to standard output"
echo "PASS"
