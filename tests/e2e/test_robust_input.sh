# Keys whose bytes reach the viewer in pieces, a few milliseconds apart (a
# slow link, a busy terminal): each decodes as the whole sequence does,
# wherever it is cut. A lone Esc followed by the rest only after the Esc
# timeout is Esc.
source "${TILDESHOW_E2E_LIB:?}" "$@"

doc=$(
  for i in $(seq 1 200); do
    case $i in
      1) printf 'Line 1 %0200d\n' 1 ;;
      60) printf '~#3Line 60, label three\n' ;;
      150) printf '~#0Line 150, label zero\n' ;;
      *) printf 'Line %d\n' "$i" ;;
    esac
  done | ts_fixture pieces "Pieces"
)
ts_start "$doc"
ts_wait_for "Row=0001,Col=001"
home_status=$(ts_row 24)

# The screen once the status line has left the first page's.
settled_screen() {  # WHAT
  local deadline=$((SECONDS + 3))
  while [ "$(ts_row 24)" == "$home_status" ]; do
    [ $SECONDS -lt $deadline ] || fail "$1 did nothing"
    sleep 0.02
  done
  ts_wait_stable
  ts_screen
}
back_home() {
  ts_keys Home
  ts_wait_row 24 "$home_status"
}

# The ways to cut BYTES: at each place once, and into single bytes.
cuts() {  # BYTES...
  local n=$# i
  local -a b=("$@")
  for ((i = 1; i < n; i++)); do
    echo "${b[*]:0:i}|${b[*]:i}"
  done
  [ "$n" -le 2 ] || (IFS='|' && echo "${b[*]}")
}

keys=(
  "PgDn:1b 5b 36 7e"
  "End:1b 5b 34 7e"
  "Down, ANSI:1b 5b 42"
  "Down, application mode:1b 4f 42"
  "Right:1b 5b 43"
  "F3:1b 4f 52"
  "F10:1b 5b 32 31 7e"
)
for entry in "${keys[@]}"; do
  name=${entry%%:*}
  # shellcheck disable=SC2086
  set -- ${entry#*:}
  back_home
  ts_bytes_in_pieces 0 "$*"
  whole=$(settled_screen "$name, sent whole")
  while IFS='|' read -r -a pieces; do
    back_home
    ts_bytes_in_pieces 0.002 "${pieces[@]}"
    ts_expect_eq "$(settled_screen "$name in pieces [$(IFS='|' && echo "${pieces[*]}")]")" "$whole" \
      "$name in pieces [$(IFS='|' && echo "${pieces[*]}")]"
  done < <(cuts "$@")
done

# Characters the prompt does not take (the field holds no byte above 0x7F):
# cut between their UTF-8 bytes they are dropped whole, as when sent
# whole, and the key after them counts.
back_home
for bytes in "c3 a9 78" "c3|a9 78" "c3|a9|78" "e2 8c 82 78" "e2|8c 82|78" "e2|8c|82|78"; do
  ts_keys f
  ts_wait_for "Enter string:"
  ts_type "caf"
  ts_wait_row 24 "Enter string:  caf"
  IFS='|' read -r -a pieces <<< "$bytes"
  ts_bytes_in_pieces 0.002 "${pieces[@]}"
  ts_wait_row 24 "Enter string:  cafx"
  ts_keys Escape  # which also empties the field for the next round
  ts_wait_row 24 "$home_status"
done

# Esc, then the rest of PgDn only after the timeout: Esc, which quits.
ts_bytes_in_pieces 0.2 1b "5b 36 7e"
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after a lone Esc"
ts_expect_terminal_restored
echo "PASS"
