# The viewer as a pager: into a pipe it gives the text as its reader sees
# it (with --raw as stored, markup and all); a text source is
# shown as the image made from it would be; a document or a text on
# standard input is read and the keys then come from the terminal; the
# viewing options work before or after `view`.
source "${TILDESHOW_E2E_LIB:?}" "$@"

# Runs a shell command line in the pane as ts_start runs tildeshow; "$0" in
# it names the binary. ts_start's settings may come before the line.
start_line() {
  local binary=$TS_BIN settings=()
  while [ $# -gt 1 ]; do settings+=("$1"); shift; done
  TS_BIN=/bin/sh
  ts_start "${settings[@]}" -c "$1" "$binary"
  TS_BIN=$binary
}

doc=$(for i in $(seq 1 60); do echo "Piped line $i ░"; done | ts_fixture piped "Piped")

# Into a pipe or a file: the text, status 0; without markup, as text
# --utf8 gives it.
start_line -y 65 '"$0" piped.img | cat'
ts_wait_exit > /dev/null
ts_expect_eq "$(ts_row 0)" "Piped line 1 ░" "the first line through cat"
ts_expect_eq "$(ts_row 59)" "Piped line 60 ░" "the last line through cat"
ts_expect_eq "$(ts_row 60)" "" "nothing more"
status=0
"$TS_BIN" "$doc" > "$TS_DIR/out" 2> "$TS_DIR/err" < /dev/null || status=$?
ts_expect_eq "$status" "0" "exit status into a file"
"$TS_BIN" text --utf8 "$doc" > "$TS_DIR/expected"
cmp -s "$TS_DIR/out" "$TS_DIR/expected" || fail "into a file: $(head -3 "$TS_DIR/out" | cat -v)"
[ ! -s "$TS_DIR/err" ] || fail "standard error: $(cat "$TS_DIR/err")"

# A source with markup: the same screen, colours and all, as the image make
# makes of it, its title the file's name; its warnings summed up after the
# viewer.
cat > "$TS_DIR/notes.txt" << 'TEXT'
~1FPlain ~4Ered~1F and ~2Egreen~1F, hidden: ~/Oswordfish~/N.
~/F{Notes status}A tab:	after it.
A lower-case ~/q command.
TEXT
"$TS_BIN" make -o "$TS_DIR/notes.img" "$TS_DIR/notes.txt" 2> /dev/null
# Into a pipe: the words, the markup taken out and the hidden text left
# blank as on the screen; --raw gives the markup.
start_line '"$0" notes.img | cat'
ts_expect_eq "$(ts_wait_exit)" "0" "exit status of the reader's text into a pipe"
ts_expect_eq "$(ts_row 0)" "Plain red and green, hidden:          ." "the reader's first line"
ts_expect_eq "$(ts_row 1)" "A tab: after it." "the reader's second line"
ts_expect_eq "$(ts_row 2)" "A lower-case  command." "the reader's third line"
ts_expect_eq "$(ts_row 3)" "" "nothing more"
start_line '"$0" --raw notes.img | cat'
ts_wait_exit > /dev/null
ts_expect_eq "$(ts_row 0)" "~1FPlain ~4Ered~1F and ~2Egreen~1F, hidden: ~/Oswordfish~/N." "the stored first line with --raw"
ts_start notes.img
ts_wait_for "Notes status"
ts_wait_stable
from_image=$(ts_screen_colours)
ts_keys Escape
ts_wait_exit > /dev/null
ts_start notes.txt
ts_wait_for "Notes status"
ts_wait_stable
ts_expect_eq "$(ts_screen_colours)" "$from_image" "the text shown as its image"
ts_expect_eq "$(ts_row 1)" "Plain red and green, hidden:          ." "the markup acted on"
ts_expect_eq "$(ts_row 0)" "$(printf '%35s%s' '' 'notes.txt')" "the title, the file's name"
ts_screen | grep -qF "warning" && fail "a warning while the viewer runs"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status of a text"
# One line for them all (the path and the suggestion of --plain).
ts_screen | grep -qxF 'notes.txt: 2 warnings, the first at line 3; `tildeshow check` lists them' \
  || fail "no summary of the warnings after the viewer"
ts_expect_terminal_restored
# make's options for the text: a title, the tabs.
ts_start -t "Own title" --tabs 2 notes.txt
ts_wait_for "Notes status"
ts_expect_eq "$(ts_row 0)" "$(printf '%35s%s' '' 'Own title')" "-t for a text"
ts_expect_eq "$(ts_row 2)" "A tab: after it." "--tabs 2 for a text"
ts_keys Escape
ts_wait_exit > /dev/null

# A text that does not fit one image, kept to one with --no-book: make's
# message, nothing drawn.
for i in $(seq 1 1500); do printf '%079d\n' "$i"; done > "$TS_DIR/long.txt"
make_says=$("$TS_BIN" make --no-book -o /dev/null "$TS_DIR/long.txt" 2>&1 || true)
status=0
view_says=$("$TS_BIN" view --no-book "$TS_DIR/long.txt" 2>&1 < /dev/null) || status=$?
ts_expect_eq "$status" "2" "exit status for a text that does not fit"
ts_expect_eq "$view_says" "$make_says" "the refusal of a text that does not fit"

# Standard input, piped or named -: an image or a text; the keys come from
# the terminal.
for line in 'cat piped.img | "$0"' '"$0" - < notes.txt' 'cat notes.txt | "$0" view -'; do
  start_line "$line"
  case $line in
    *piped*)
      ts_wait_for "Row=0001,Col=001"
      ts_expect_eq "$(ts_row 1)" "Piped line 1 ░" "$line: the first line"
      ts_keys PageDown
      ts_wait_for "Row=0024,Col=001"
      ts_expect_eq "$(ts_row 1)" "Piped line 24 ░" "$line: a key from the terminal"
      ;;
    *)
      ts_wait_for "Notes status"
      ts_expect_eq "$(ts_row 0)" "$(printf '%33s%s' '' 'standard input')" "$line: the title"
      ts_expect_eq "$(ts_screen_colours | sed 1d)" "$(sed 1d <<< "$from_image")" "$line: the text shown"
      ;;
  esac
  ts_keys Escape
  ts_expect_eq "$(ts_wait_exit)" "0" "$line: exit status"
  ts_expect_terminal_restored
done

# A command's standard input is the terminal, also when the document came
# from a pipe.
printf 'Asks ~/X{echo ready; read answer; echo "got $answer"}\n' | ts_fixture asks "Asks" 2> /dev/null > /dev/null
start_line 'cat asks.img | "$0" --commands=allow'
ts_wait_for "ready"
ts_type "typed"
ts_keys Enter
ts_wait_for "got typed"
ts_keys x
ts_wait_for "Row=0001,Col=001"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after a command reading the terminal"
ts_expect_terminal_restored

# --commands wherever it is written: no question, nothing runs.
cmd=$(printf 'Top ~/X{touch ran}\n' | ts_fixture cmd "Commands" 2> /dev/null)
for arguments in "--commands=deny view cmd.img" "view --commands=deny cmd.img" \
  "--commands=deny cmd.img" "--commands deny -- cmd.img"; do
  start_line "\"\$0\" $arguments"
  ts_wait_for "Press any key to continue"
  ts_expect_eq "$(ts_row 0)" "Not run: commands are off (--commands deny)." "$arguments"
  ts_keys x
  ts_wait_for "Row=0001,Col=001"
  ts_keys Escape
  ts_wait_exit > /dev/null
  [ ! -e "$TS_DIR/ran" ] || fail "$arguments: the command ran"
done
echo "PASS"
