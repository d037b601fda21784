# A document holding every byte value but CR and LF (the tilde written "~~")
# shows each byte as its code page 437 glyph: no byte reaches the terminal
# as a control character, so every row keeps its place and its 80 cells.
source "${TILDESHOW_E2E_LIB:?}" "$@"

bytes() {  # FIRST LAST: the bytes between, CR and LF left out, the tilde doubled
  for b in $(seq "$1" "$2"); do
    case $b in 10 | 13) ;; 126) printf '~~' ;; *) printf "\\$(printf %03o "$b")" ;; esac
  done
  printf '\r\n'
}
doc=$(
  { bytes 0 63; bytes 64 127; bytes 128 191; bytes 192 255; echo "after"; } |
    ts_fixture bytes "Every byte" --encoding cp437 --tabs 0
)
ts_start "$doc"
ts_wait_for "Row=0001,Col=001"

ts_expect_eq "$(ts_row 1)" ' ☺☻♥♦♣♠•◘○♂♀♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !"#$%&'"'"'()*+,-./0123456789:;<=>?' "bytes 00-3F"
ts_expect_eq "$(ts_row 2)" '@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂' "bytes 40-7F"
ts_expect_eq "$(ts_row 3)" 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' "bytes 80-BF"
ts_expect_eq "$(ts_row 4)" "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■$(printf '\xc2\xa0')" "bytes C0-FF"
ts_expect_eq "$(ts_row 5)" "after" "the line after them"
# Nothing moved the cursor or scrolled: the bars stand where they belong.
ts_expect_eq "$(ts_row 0)" "$(printf '%35s%s' '' 'Every byte')" "title bar"
ts_expect_eq "$(ts_row 24)" "Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0001,Col=001" "status line"
ts_expect_eq "$(ts_screen | wc -l)" "25" "rows in the pane"

ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status"

# A locale whose character set is not UTF-8: one printable ASCII stand-in per cell.
ts_start LANG=C LC_ALL=C "$doc"
ts_wait_for "Row=0001,Col=001"
for r in 1 2 3 4; do
  row=$(ts_row "$r")
  LC_ALL=C grep -qP '^[\x20-\x7e]+$' <<< "$row" || fail "row $r is not printable ASCII: $(cat -v <<< "$row")"
done
ts_expect_eq "$(ts_row 3 | LC_ALL=C wc -c)" "65" "cells of row 3 (64 and the line end)"
ts_expect_eq "$(ts_row 4 | LC_ALL=C wc -c)" "64" "cells of row 4 (63, its last a blank, and the line end)"
ts_expect_eq "$(ts_row 2)" '@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~^' "ASCII as itself"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status in the C locale"
echo "PASS"
