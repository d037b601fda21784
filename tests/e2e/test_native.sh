# A self-displaying executable made with make --native, copied to another
# folder, shows its own document in the terminal and ignores its arguments.
source "${TILDESHOW_E2E_LIB:?}" "$@"

mkdir -p "$TS_DIR/src" "$TS_DIR/elsewhere"
printf '╔══════╗\n║ self ║\n╚══════╝\nShades ░▒▓ and é\n' > "$TS_DIR/src/boxed.txt"
"$TS_BIN" make --native -t "Native ═ fixture" -o "$TS_DIR/src/boxed" "$TS_DIR/src/boxed.txt" \
  || fail "make --native failed"
cp "$TS_DIR/src/boxed" "$TS_DIR/elsewhere/shown"
rm -rf "$TS_DIR/src"

# Started with an argument that would otherwise name a missing file.
TS_BIN="$TS_DIR/elsewhere/shown" ts_start no-such-file.exe
ts_wait_for "Row=0001,Col=001"
ts_expect_eq "$(ts_row 0)" "$(printf '%32s%s' '' 'Native ═ fixture')" "title bar"
ts_expect_eq "$(ts_row 1)" "╔══════╗" "box drawing, top"
ts_expect_eq "$(ts_row 2)" "║ self ║" "box drawing, middle"
ts_expect_eq "$(ts_row 3)" "╚══════╝" "box drawing, bottom"
ts_expect_eq "$(ts_row 4)" "Shades ░▒▓ and é" "shades and an accented letter"

ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after Esc"
ts_expect_terminal_restored

# The other subcommands open the file too.
ts_expect_eq "$("$TS_BIN" text --utf8 "$TS_DIR/elsewhere/shown" | sed -n 2p)" "║ self ║" "text of the executable"
echo "PASS"
