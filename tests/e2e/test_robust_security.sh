# What a document carries reaches the terminal only as glyphs: every byte
# value in its text, its title and its status text, escape sequences meant
# for the terminal included, shows as code page 437 glyphs in cells of its
# own and changes nothing in the terminal. A document's command never runs
# unless the reader answers Y, and never under deny; a typed file name is a
# name and nothing else.
source "${TILDESHOW_E2E_LIB:?}" "$@"
export LC_ALL=C.UTF-8

# The code page 437 glyph of every byte: the control range and 0x7F by
# name, the rest through iconv; NUL is a blank cell.
glyph=(' ' ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼ ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼)
for b in $(seq 32 126); do glyph[b]=$(printf "\\$(printf %03o "$b")"); done
glyph[127]=⌂
high=$(printf "$(for b in $(seq 128 255); do printf '\\%03o' "$b"; done)" | iconv -f CP437 -t UTF-8)
for b in $(seq 128 255); do glyph[b]=${high:b-128:1}; done
glyphs_of() {  # BYTE... (decimal): their glyphs, trailing blanks dropped as ts_row does
  local b out=
  for b; do out+=${glyph[b]}; done
  sed 's/ *$//' <<< "$out"
}
bytes_of() {  # BYTE... (decimal): the raw bytes
  local b
  for b; do printf "\\$(printf %03o "$b")"; done
}
seq_but() {  # FIRST LAST EXCLUDED...: the numbers from FIRST to LAST but those
  local first=$1 last=$2
  shift 2
  seq "$first" "$last" | grep -vxF -f <(printf '%s\n' "$@" -1)
}

# Sequences a terminal would obey: title, clear, alternate screen, cursor
# report, reset, cursor hidden, wrap off, line drawing set, bell.
attack=$(printf '\033]0;owned\007\033[2J\033[?1049h\033[6n\033c\033[?25l\033[?7l\033(0\016\033[5;5H')
attack_bytes=($(printf '%s' "$attack" | od -An -v -tu1))

# The pane as a terminal keeps it: its title and modes as with a plain
# document, no sequence left half read, 25 rows of exactly 80 cells with
# nothing but glyphs and colours.
expect_terminal_untouched() {  # WHAT
  local r row
  ts_expect_eq "$(ts_tmux display -p -t "$TS_SESSION" '#{pane_title}')" "$plain_title" "pane title $1"
  ts_expect_eq "$(ts_pane_modes)" "$plain_modes" "pane modes $1"
  ts_expect_eq "$(ts_tmux capture-pane -p -P -t "$TS_SESSION" | tr -d '\n' | od -An -c)" "" "sequence in progress $1"
  local -a rows
  mapfile -t rows < <(ts_tmux capture-pane -p -e -N -t "$TS_SESSION" | sed 's/\x1b\[[0-9;]*m//g')
  ts_expect_eq "${#rows[@]}" "25" "rows $1"
  for r in "${!rows[@]}"; do
    row=${rows[r]}
    ts_expect_eq "${#row}" "80" "cells of row $r $1"
    [[ ! $row =~ [[:cntrl:]] ]] || fail "a control character in row $r $1: $(cat -v <<< "$row")"
  done
}
# What a plain document leaves the pane with, to compare the others with.
plain=$(printf 'Plain\n' | ts_fixture plain "Plain")
ts_start "$plain"
ts_wait_for "Row=0001,Col=001"
plain_title=$(ts_tmux display -p -t "$TS_SESSION" '#{pane_title}')
plain_modes=$(ts_pane_modes)
ts_keys Escape
ts_wait_exit > /dev/null

# The text: every byte but CR and LF in rows of exactly 80 cells (the tilde
# written twice), then the terminal's sequences.
all=($(seq_but 0 255 10 13))
source_line() {  # BYTE...: a line of the source, the tilde doubled
  local b
  for b; do if [ "$b" = 126 ]; then printf '~~'; else bytes_of "$b"; fi; done
  printf '\r\n'
}
{
  source_line "${all[@]:0:80}"
  source_line "${all[@]:80:80}"
  source_line "${all[@]:160:80}"
  source_line "${all[@]:240}"
  source_line "${attack_bytes[@]}"
  echo "after"
} > "$TS_DIR/text.src"
doc=$(ts_fixture text "Text" --encoding cp437 --tabs 0 < "$TS_DIR/text.src")
ts_start "$doc"
ts_wait_for "Row=0001,Col=001"
ts_wait_stable
ts_expect_eq "$(ts_row 1)" "$(glyphs_of "${all[@]:0:80}")" "row 1 of the text"
ts_expect_eq "$(ts_row 2)" "$(glyphs_of "${all[@]:80:80}")" "row 2 of the text"
ts_expect_eq "$(ts_row 3)" "$(glyphs_of "${all[@]:160:80}")" "row 3 of the text"
ts_expect_eq "$(ts_row 4)" "$(glyphs_of "${all[@]:240}")" "row 4 of the text"
ts_expect_eq "$(ts_row 5)" "$(glyphs_of "${attack_bytes[@]}")" "the terminal's sequences in the text"
ts_expect_eq "$(ts_row 6)" "after" "the line after them"
ts_expect_eq "$(ts_row 0)" "$(printf '%38s%s' '' 'Text')" "title bar above the text"
ts_expect_eq "$(ts_row 24)" "Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0001,Col=001" "status line below the text"
expect_terminal_untouched "with every byte in the text"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after the text"

# Titles: 80 cells written straight into the image (NUL, CR and LF too),
# and one given to make.
title_at=$((0xFD5))  # file offset of the title bar's 80 cells
for first in 0 80 160 240; do
  cells=($(seq "$first" $((first + 79))))
  [ "$first" -lt 240 ] || cells=($(seq 240 255) "${attack_bytes[@]}" $(seq 32 127))
  cells=("${cells[@]:0:80}")
  image="$TS_DIR/title-$first.img"
  cp "$plain" "$image"
  bytes_of "${cells[@]}" | dd of="$image" bs=1 seek="$title_at" conv=notrunc status=none
  ts_start "$image"
  ts_wait_for "Row=0001,Col=001"
  ts_wait_stable
  ts_expect_eq "$(ts_row 0)" "$(glyphs_of "${cells[@]}")" "title of bytes from $first"
  ts_expect_eq "$(ts_row 1)" "Plain" "the text under the title of bytes from $first"
  expect_terminal_untouched "with the title of bytes from $first"
  ts_keys Escape
  ts_wait_exit > /dev/null
done
given=($(seq_but 1 80 10 13))
doc=$(printf 'Plain\n' | ts_fixture given "$(bytes_of "${given[@]}")" --encoding cp437)
ts_start "$doc"
ts_wait_for "Row=0001,Col=001"
ts_wait_stable
ts_expect_eq "$(ts_row 0)" " $(glyphs_of "${given[@]}")" "a title of control bytes given to make"
expect_terminal_untouched "with a title given to make"
ts_keys Escape
ts_wait_exit > /dev/null

# Status texts: every byte but CR, LF (both end the line in the source) and
# "}" in five texts, one on each page.
status_bytes=($(seq_but 0 255 10 13 125))
{
  for page in 0 1 2 3 4; do
    printf 'Page %d ~/F{' "$page"
    bytes_of "${status_bytes[@]:page*51:51}"
    printf '}\r\n'
    for i in $(seq 2 23); do printf 'Line %d\r\n' "$i"; done
  done
  for i in $(seq 1 23); do printf 'End %d\r\n' "$i"; done
} > "$TS_DIR/status.src"
doc=$(ts_fixture status "Status" --encoding cp437 --tabs 0 < "$TS_DIR/status.src")
ts_start "$doc"
for page in 0 1 2 3 4; do
  row=$(printf '%04d' $((page * 23 + 1)))
  ts_wait_for "Row=$row,Col=001"
  ts_wait_stable
  text=$(glyphs_of "${status_bytes[@]:page*51:51}")
  ts_expect_eq "$(ts_row 24)" "$(printf '%s%*sRow=%s,Col=001' "$text" $((63 - ${#text})) '' "$row")" "status text $page"
  ts_expect_eq "$(ts_row 1)" "Page $page" "the page under status text $page"
  expect_terminal_untouched "with status text $page"
  ts_keys PageDown
done
ts_keys Escape
ts_wait_exit > /dev/null

# A command, with the terminal's sequences in its text, on the second page.
marker="$TS_DIR/marker"
{
  printf 'First page\r\n'
  for i in $(seq 2 30); do printf 'Line %d\r\n' "$i"; done
  printf "The command ~/X{touch marker; : '%s'}\r\n" "$attack"
  for i in $(seq 32 60); do printf 'Line %d\r\n' "$i"; done
} > "$TS_DIR/command.src"
doc=$(ts_fixture command "Command" --encoding cp437 < "$TS_DIR/command.src")
# Under ask, the default, every answer but Y: nothing runs. The question
# shows every byte of the command's text as a glyph, the bell's too. Esc
# comes last: it refuses every later command of the viewing.
ts_start "$doc"
ts_wait_for "Row=0001,Col=001"
for answer in n N Enter Space x C-y M-y F1 Down Escape; do
  ts_keys PageDown
  ts_wait_for "Run this command? (Y/N)"
  ts_wait_stable
  ts_screen | grep -qF "touch marker; : '←]0;owned•←[2J←[?1049h←[6n←c←[?25l←[?7l←(0♫←[5;5H'" ||
    fail "the command's text is not shown as glyphs"
  expect_terminal_untouched "at the question"
  ts_keys "$answer"
  ts_wait_for "Press any key to continue......."
  ts_keys x
  ts_wait_for "Row=0001,Col=001"
  [ ! -e "$marker" ] || fail "the command ran after the answer $answer"
done
# After Esc the command is refused without a question.
ts_keys PageDown
ts_wait_for "Press any key to continue......."
ts_screen | grep -qF "Run this command?" && fail "asked again after Esc"
ts_expect_eq "$(ts_row 0)" "Not run: Esc refused every command for the rest of this viewing." \
  "the reason after Esc"
ts_keys x
ts_wait_for "Row=0001,Col=001"
ts_keys Escape
ts_wait_exit > /dev/null
[ ! -e "$marker" ] || fail "the command ran after Esc"
# Y runs it: the marker shows what running would have done.
ts_start "$doc"
ts_wait_for "Row=0001,Col=001"
ts_keys PageDown
ts_wait_for "Run this command? (Y/N)"
ts_keys y
ts_wait_for "Press any key to continue......."
[ -e "$marker" ] || fail "the command did not run after Y"
rm -f "$marker"
ts_keys x
ts_wait_for "Row=0001,Col=001"
ts_keys Escape
ts_wait_exit > /dev/null
# Under deny: no question and nothing runs, whatever is typed.
ts_start "$doc" --commands=deny
ts_wait_for "Row=0001,Col=001"
for answer in y Y; do
  ts_keys PageDown
  ts_wait_for "Press any key to continue......."
  ts_screen | grep -qF "Run this command?" && fail "deny asked"
  ts_keys "$answer"
  ts_wait_for "Row=0001,Col=001"
done
[ ! -e "$marker" ] || fail "the command ran under deny"
ts_keys Escape
ts_wait_exit > /dev/null

# A file name typed at the write prompt is the name of the file written:
# no shell sees it. (A backslash would be a folder separator, as on DOS.)
names=(
  "a b 'c' \"d\";\$(touch x)"
  "\`touch y\`|touch z&>w *?[a] ~ #"
  "-rf \$HOME;\${IFS}touch\${IFS}v"
)
# The status line stays while the prompt shows: the page is back once the
# prompt is gone.
prompt_gone() {
  local deadline=$((SECONDS + 5))
  while ts_screen | grep -qF "ENTER:"; do
    [ $SECONDS -lt $deadline ] || fail "the write prompt stayed"
    sleep 0.05
  done
}
ts_start "$doc"
ts_wait_for "Row=0001,Col=001"
for name in "${names[@]}"; do
  before=$(ls -A "$TS_DIR")
  ts_keys t
  ts_wait_for "ENTER:"
  ts_type "$name"
  ts_wait_for "ENTER: $name"
  ts_keys Enter
  prompt_gone
  [ -f "$TS_DIR/$name" ] || fail "no file named [$name]"
  cmp -s "$TS_DIR/$name" "$TS_DIR/command.src" || fail "[$name] does not hold the text"
  ts_expect_eq "$(comm -13 <(echo "$before") <(ls -A "$TS_DIR"))" "$name" "the only new file after [$name]"
  # The field keeps the name: empty it for the next one.
  ts_keys t
  ts_wait_for "ENTER: $name"
  ts_keys Escape
  prompt_gone
done
for made in x y z w v; do [ ! -e "$TS_DIR/$made" ] || fail "a shell ran: $made exists"; done
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status"
ts_expect_terminal_restored
echo "PASS"
