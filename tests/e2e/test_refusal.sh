# Refusals outside the viewer: a file that is not a document. A terminal too
# small is refused before the viewer starts (test_terminal_first_contact.sh);
# output that is not a terminal gets the text (test_text_and_pipes.sh).
source "${TILDESHOW_E2E_LIB:?}" "$@"

# A file that is not a document: one line on standard error, status 2, nothing on the terminal.
printf 'MZ but not an image' > "$TS_DIR/bad.img"
status=0
"$TS_BIN" view "$TS_DIR/bad.img" > "$TS_DIR/out" 2> "$TS_DIR/err" || status=$?
ts_expect_eq "$status" "2" "exit status for a bad file"
ts_expect_eq "$(wc -l < "$TS_DIR/err")" "1" "lines of the refusal"
grep -q "^tildeshow: $TS_DIR/bad.img: " "$TS_DIR/err" || fail "refusal: $(cat "$TS_DIR/err")"
[ ! -s "$TS_DIR/out" ] || fail "something was written to standard output"
echo "PASS"
