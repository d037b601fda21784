# The built-in tour: its menu, a label jump, hidden text that scrolling
# right reveals, a page that replaces the title and status, and a page
# that scrolls by itself; Home brings back the menu and Esc always quits.
source "${TILDESHOW_E2E_LIB:?}" "$@"

ts_start
ts_wait_for "F10 A page that scrolls by itself"
ts_expect_eq "$(ts_row 0)" "tildeshow" "the menu sets its title"
ts_expect_eq "$(ts_row 3)" "    ╔$(printf '═%.0s' $(seq 65))╗" "box drawing converted from UTF-8"
ts_screen | grep -qF "To see your own text: tildeshow notes.txt shows it" || fail "the menu names tildeshow FILE"
ts_screen | grep -qF "tildeshow make notes.txt makes notes.exe, a" || fail "the menu names make"

# F2: the colour table's columns line up, one cell between the names.
ts_keys F2
ts_wait_for "Backgrounds 0 to 7"
names=" 0 black   1 blue    2 green   3 cyan    4 red     5 magenta 6 brown   7 grey"
# Twice for the backgrounds, once for the first foregrounds.
ts_expect_eq "$(ts_screen | grep -c -xF -- "$names")" "3" "rows of colours 0 to 7"
ts_screen | grep -qxF -- " 8 dk grey 9 lt blue A lt grn  B lt cyan C lt red  D pink    E yellow  F white" \
  || fail "the bright foregrounds"

ts_keys F3
ts_wait_for "Row=0070,Col=001"
ts_expect_eq "$(ts_row 1)" " F3  Hidden text" "F3 jumps to its part"
ts_screen | grep -q "The password: *(it is there, hidden)" || fail "the password is hidden"
ts_keys Right
ts_wait_for "Row=0070,Col=021"
ts_screen | grep -qF " swordfish  (it is there, hidden)" || fail "scrolled right, the password shows"

ts_keys F7
ts_wait_for "Home restores it."
ts_expect_eq "$(ts_row 0)" "The document has changed this title" "the page's own title"
# The next page gives the standard title and status text back.
ts_keys PageDown
ts_wait_for "Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0185,Col=001"
ts_expect_eq "$(ts_row 1)" " F8  Making your own documents" "PgDn after F7"
ts_expect_eq "$(ts_row 0)" "tildeshow" "the standard title after the F7 page"
ts_keys PageUp
ts_wait_for "Home restores it."
ts_keys Home
ts_wait_for "Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0001,Col=001"
ts_expect_eq "$(ts_row 0)" "tildeshow" "the menu restores the title"

# F10: the page starts scrolling on its own: a line of it moves up the
# screen with no key. (Its heading shows on the top row for one step only,
# too short to wait for on a loaded machine.)
ts_keys F10
marker="Code page 437, the characters of the screen:"
ts_wait_for "$marker" 5
row_of_marker() { ts_screen | grep -nF "$marker" | head -1 | cut -d: -f1; }
first=$(row_of_marker)
deadline=$((SECONDS + 8))
while now=$(row_of_marker); [ -n "$now" ] && [ "$now" -ge "$first" ]; do
  [ $SECONDS -lt $deadline ] || fail "the page did not scroll by itself"
  sleep 0.1
done
# Any key stops it; Esc then quits.
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after Esc during the scroll"
ts_expect_terminal_restored
echo "PASS"
