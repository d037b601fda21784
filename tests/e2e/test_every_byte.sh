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

# A locale whose character set is ASCII: one printable stand-in per cell,
# never a letter or digit for a glyph that is none (one half is not "2").
ts_start LANG=C LC_ALL=C "$doc"
ts_wait_for "Row=0001,Col=001"
for r in 1 2 3 4; do
  row=$(ts_row "$r")
  LC_ALL=C grep -qP '^[\x20-\x7e]+$' <<< "$row" || fail "row $r is not printable ASCII: $(cat -v <<< "$row")"
done
ts_expect_eq "$(ts_row 1)" ' *********???*><|!??-|^|><+-^| !"#$%&'"'"'()*+,-./0123456789:;<=>?' "bytes 00-3F in ASCII"
ts_expect_eq "$(ts_row 2)" '@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~?' "bytes 40-7F in ASCII"
ts_expect_eq "$(ts_row 3)" 'CueaaaaceeeiiiAAE??ooouuyOU?????aiounN???--??!<>###|++++++|+++++' "bytes 80-BF in ASCII"
ts_expect_eq "$(ts_row 4)" '++++-++++++++=+++++++++++++#####????????????????=?????/~?..???#' "bytes C0-FF in ASCII"
ts_expect_eq "$(ts_row 24)" "Esc=Quit,T=Write,F=Find,C=Cont,Keys=^,|,>,<,PgUp,PgDn,Home,End,Row=0001,Col=001" "status line in ASCII"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status in the C locale"

# An ISO-8859-1 locale: Latin-1's own byte wherever it has the glyph, the
# ASCII stand-in elsewhere. The bytes are read as written (tmux itself reads
# UTF-8). The locale is the system's, or one made here.
latin1=$(locale -a 2> /dev/null | grep -iE '^[a-z_]+\.(iso-?8859-?1)$' | head -1 || true)
locales=()
if [ -z "$latin1" ] && mkdir -p "$TS_DIR/locales" && localedef -i en_US -f ISO-8859-1 "$TS_DIR/locales/en_US.ISO-8859-1" 2> /dev/null; then
  latin1=en_US.ISO-8859-1
  locales=(LOCPATH="$TS_DIR/locales")
fi
if [ -z "$latin1" ]; then
  echo "SKIP the ISO-8859-1 locale: the system has none and localedef could not make one (Debian's locales package has it)" >&2
else
  ts_start -r "${locales[@]}" LANG="$latin1" LC_ALL="$latin1" "$doc"
  ts_wait_for "Row=0001,Col=001"
  ts_keys Escape
  ts_expect_eq "$(ts_wait_exit)" "0" "exit status in $latin1"
  bytes=$(ts_recorded)
  for row in \
    '\xC7\xFC\xE9\xE2\xE4\xE0\xE5\xE7\xEA\xEB\xE8\xEF\xEE\xEC\xC4\xC5\xC9\xE6\xC6\xF4\xF6\xF2\xFB\xF9\xFF\xD6\xDC\xA2\xA3\xA5??\xE1\xED\xF3\xFA\xF1\xD1\xAA\xBA\xBF-\xAC\xBD\xBC\xA1\xAB\xBB###|++++++|+++++' \
    '++++-++++++++=+++++++++++++#####?\xDF????\xB5?????????=\xB1????\xF7~\xB0.\xB7??\xB2#\xA0'; do
    LC_ALL=C grep -qaF "$(printf "$row")" "$bytes" ||
      fail "the bytes $row not written in $latin1: $(LC_ALL=C grep -a 'ffff' "$bytes" | head -c 300 | cat -v)"
  done
fi
echo "PASS"
