# A self-displaying executable is one static program: copied into a folder
# of its own and started with an empty environment (no TERM, no locale, no
# PATH), it shows its first page and quits on Esc with the terminal as it was.
source "${TILDESHOW_E2E_LIB:?}" "$@"

printf 'Static line %s\n' $(seq 1 40) > "$TS_DIR/lines.txt"
"$TS_BIN" make --native -t "Alone" -o "$TS_DIR/made" "$TS_DIR/lines.txt" \
  || fail "make --native failed"
alone=$(mktemp -d "$TS_DIR/alone.XXXXXX")
cp "$TS_DIR/made" "$alone/doc"
rm "$TS_DIR/made" "$TS_DIR/lines.txt"

file_says=$(file -b "$alone/doc")
[[ $file_says == *"statically linked"* ]] || fail "file says: $file_says"
ldd_says=$(ldd "$alone/doc" 2>&1 || true)
[[ $ldd_says == *"not a dynamic executable"* ]] || fail "ldd says: $ldd_says"

TS_BIN=$(command -v env) ts_start -i "$alone/doc"
ts_wait_for "Row=0001,Col=001"
ts_expect_eq "$(ts_row 0)" "$(printf '%37s%s' '' 'Alone')" "title bar"
for row in 1 2 23; do
  ts_expect_eq "$(ts_row "$row")" "Static line $row" "row $row"
done
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after Esc"
ts_expect_terminal_restored
ts_expect_eq "$(ts_pane_modes)" "$TS_NORMAL_MODES" "pane modes after Esc"
ts_wait_for "tildeshow: TERM is not set; shown with ANSI sequences"

# A terminal the database does not know: the same first page, the same line.
TS_BIN="$alone/doc" ts_start TERM=odd-term
ts_wait_for "Row=0001,Col=001"
ts_expect_eq "$(ts_row 23)" "Static line 23" "row 23 with an unknown TERM"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after Esc with an unknown TERM"
ts_wait_for "tildeshow: no terminfo entry for TERM=odd-term; shown with ANSI sequences"

# Into a pipe it gives its text, as tildeshow text --utf8 does.
ts_expect_eq "$(env -i "$alone/doc" | sed -n 3p)" "Static line 3" "text into a pipe"

# The program alone, its document cut off, says so in one line.
size=$(stat -c %s "$alone/doc")
image=$(od -An -tu4 -j $((size - 20)) -N 4 "$alone/doc" | tr -d ' ')
head -c $((size - image - 20)) "$alone/doc" > "$alone/bare"
chmod +x "$alone/bare"
status=0
said=$(env -i "$alone/bare" 2>&1 > /dev/null) || status=$?
ts_expect_eq "$status" "2" "exit status of the viewer without a document"
ts_expect_eq "$said" "tildeshow: this viewer carries no document image" "the viewer without a document"
echo "PASS"
