# Every command that reads a document takes a file made with make
# --windows, from a path or a pipe, as the image at its start: info names
# the Windows viewer, text and view give the text, check checks it, html
# makes its page. make refuses --windows with --native, and writes the
# page beside it with --html.
source "${TILDESHOW_E2E_LIB:?}" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/windows_lib.sh"

printf 'A document for Windows\n~4Ein colour~1F and \xe2\x96\x93 shades\n' > "$TS_DIR/doc.txt"
make_windows_file doc "Windows file" --html
[ -s "$TS_DIR/doc.html" ] || fail "make --windows --html wrote no page"

info=$("$TS_BIN" info "$TS_DIR/doc.exe") || fail "info refused the file"
header=$(( ($(stat -c %s "$TS_DIR/doc.img") + 511) / 512 * 512 ))
grep -qF "file size:      $(stat -c %s "$TS_DIR/doc.exe") bytes (the image, then a Windows console viewer whose PE header is at $(printf '0x%X' $header))" <<<"$info" ||
  fail "info: $(grep 'file size' <<<"$info")"
grep -q "^checks passed$" <<<"$info" || fail "info finds fault with the image: $info"
ts_expect_eq "$(diff <("$TS_BIN" info "$TS_DIR/doc.img" | grep -v '^file size') \
  <(grep -v '^file size' <<<"$info"))" "" "info says of the image what it says of the plain one"

ts_expect_eq "$("$TS_BIN" text "$TS_DIR/doc.exe" | od -An -tx1)" \
  "$("$TS_BIN" text "$TS_DIR/doc.img" | od -An -tx1)" "the text as stored"
# Into a pipe, view writes the reader's text, the same as of the plain
# image; from a pipe it reads the image at the start and nothing of the
# viewer behind it is kept.
expected=$("$TS_BIN" view "$TS_DIR/doc.img" < /dev/null | cat)
[ -n "$expected" ] || fail "no reader's text of the plain image"
ts_expect_eq "$("$TS_BIN" view "$TS_DIR/doc.exe" < /dev/null | cat)" "$expected" "view of the file"
ts_expect_eq "$(cat "$TS_DIR/doc.exe" | "$TS_BIN" view - | cat)" "$expected" "view of the piped file"
"$TS_BIN" check "$TS_DIR/doc.exe" > "$TS_DIR/check.out" 2>&1 || fail "check: $(cat "$TS_DIR/check.out")"
"$TS_BIN" html "$TS_DIR/doc.exe" -o "$TS_DIR/page.html" || fail "html refused the file"
grep -qF "Windows file" "$TS_DIR/page.html" || fail "the page has no title"

if "$TS_BIN" make --windows --native -o "$TS_DIR/both.exe" "$TS_DIR/doc.txt" 2> "$TS_DIR/both.err"; then
  fail "make took --windows with --native"
fi
[ ! -e "$TS_DIR/both.exe" ] || fail "a refused make left a file"
grep -q "excludes" "$TS_DIR/both.err" || fail "the refusal: $(cat "$TS_DIR/both.err")"
echo "PASS"
