# The prompts, auto-scroll and writing the document, on a real terminal.
source "${TILDESHOW_E2E_LIB:?}" "$@"

{
  for i in $(seq 1 100); do
    case $i in
      40) printf 'Line 40 with a needle\r\n' ;;
      70) printf 'Line 70 with a needle too\r\n' ;;
      85) printf '%-30s~#3 is label three\r\n' 'Line 85 is a long line' ;;
      *) printf 'Line %d\r\n' "$i" ;;
    esac
  done
} > "$TS_DIR/prompts.src"
doc=$(ts_fixture prompts "Prompts" < "$TS_DIR/prompts.src")
ts_start "$doc"
ts_wait_for "Row=0001,Col=001"

# F, a text, Enter: the first line holding it comes to the top.
ts_keys f
ts_wait_for "Enter string:"
ts_expect_eq "$(ts_row 24)" "Enter string:" "the find prompt"
ts_row_colours 24 | grep -qF $'\e[30m\e[47mEnter string:  \e[34m' ||
  fail "prompt colours: $(ts_row_colours 24 | cat -v)"
ts_type needle
ts_keys Enter
ts_wait_for "Row=0040,Col=001"
ts_expect_eq "$(ts_row 1)" "Line 40 with a needle" "found line at the top"
# C goes on to the next.
ts_keys c
ts_wait_for "Row=0070,Col=001"
ts_expect_eq "$(ts_row 1)" "Line 70 with a needle too" "next found line"

# N, 50, Enter: line 50 at the top.
ts_keys n
ts_wait_for "Enter line number:"
ts_type 50
ts_keys Enter
ts_wait_for "Row=0050,Col=001"
ts_expect_eq "$(ts_row 1)" "Line 50" "line 50 at the top"

# F3: the label at column 30.
ts_keys F3
ts_wait_for "Col=031"
ts_expect_eq "$(ts_row 24 | grep -o 'Row=....,Col=...')" "Row=0085,Col=031" "label jump"

# Esc at a prompt leaves the view; the next prompt opens empty.
ts_keys f
ts_wait_for "Enter string:"
ts_type abc
ts_keys Escape
ts_wait_for "Row=0085,Col=031"
ts_keys f
ts_wait_for "Enter string:"
ts_expect_eq "$(ts_row 24)" "Enter string:" "the prompt after Esc"
ts_keys Escape
ts_wait_for "Row=0085,Col=031"

# T, a file name, Enter: the document text written byte for byte.
ts_keys Home
ts_wait_for "Row=0001,Col=001"
ts_keys t
ts_wait_for "ENTER:"
ts_type written.txt
ts_wait_for "ENTER: written.txt"
ts_expect_screen write_prompt
ts_keys Enter
ts_wait_for "Row=0001,Col=001"
# The status line stays on the screen under the prompt, so it does not say
# the write has ended: give the write its time before comparing.
ts_wait_until "the written file differs from the text" \
  cmp -s "$TS_DIR/prompts.src" "$TS_DIR/written.txt"

# Ctrl+S scrolls by itself; Esc stops it and quits.
ts_keys C-s
ts_wait_for "Line 30"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after auto-scroll and Esc"
ts_expect_terminal_restored
echo "PASS"
