# This repository's own README.md and docs/markup.md made into documents
# from their Markdown and shown in the terminal: the first page with its
# menu, and an F key that brings its heading to the top.
source "${TILDESHOW_E2E_LIB:?}" "$@"

REPO=$(realpath "$(dirname "$TILDESHOW_E2E_LIB")/../..")

# Makes NAME.exe from a Markdown file of the repository; its warnings
# (characters written in a close form) are no failure.
make_document() {  # NAME MARKDOWN
  "$TS_BIN" make -o "$TS_DIR/$1.exe" "$REPO/$2" 2>"$TS_DIR/$1.warnings" \
    || fail "could not make $2: $(cat "$TS_DIR/$1.warnings")"
}

# The row of the first page that names HEADING after its F key.
menu_row() {  # KEY HEADING
  ts_screen | grep -E "^ *$1 +$2\$" >/dev/null || fail "the menu has no [$1 $2]"
}

make_document readme README.md
ts_start readme.exe
ts_wait_for "Esc=Quit"
ts_wait_stable
ts_expect_eq "$(ts_row 0 | sed 's/^ *//')" "tildeshow" "README's title is its first heading"
# The menu names the README's level-1 and level-2 headings in their order.
nth_heading() { grep -m"$1" -E '^##? ' "$REPO/README.md" | tail -1 | sed -E 's/^##? //'; }
menu_row F1 "$(nth_heading 1)"
menu_row F2 "$(nth_heading 2)"
third=$(nth_heading 3)
menu_row F3 "$third"
heading=$(grep -m1 '^# ' "$REPO/README.md" | sed 's/^# //')
ts_screen | grep -qF "$heading" || fail "the first heading is on the first page"
ts_keys F3
ts_wait_row 1 "$third"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after Esc"
ts_expect_terminal_restored

make_document markup docs/markup.md
ts_start markup.exe
ts_wait_for "Esc=Quit"
ts_wait_stable
title=$(grep -m1 '^# ' "$REPO/docs/markup.md" | sed 's/^# //')
ts_expect_eq "$(ts_row 0 | sed 's/^ *//;s/ *$//')" "$title" "markup.md's title is its first heading"
second=$(grep -m2 -E '^##? ' "$REPO/docs/markup.md" | tail -1 | sed -E 's/^##? //')
menu_row F2 "$second"
ts_keys F2
ts_wait_row 1 "$second"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after Esc"
ts_expect_terminal_restored
echo "PASS"
