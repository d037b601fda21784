# Keys that reach the viewer together (typed ahead, pasted, sent by the
# terminal in one go) are each handled in order, and the terminal ends up
# showing what the same keys one at a time leave: every cell in its colours,
# and the cursor. On the real terminal the frame for them all uses its scroll
# region, erases and short moves.
source "${TILDESHOW_E2E_LIB:?}" "$@"

doc=$(
  for i in $(seq 1 300); do
    if [ $((i % 3)) = 0 ]; then
      echo "~4EColour~1F line $i, ─── a box ───"
    else
      echo "Line $i of the fixture"
    fi
  done | ts_fixture together "Keys together"
)

# The pane with its colours, and the cursor.
ts_state() {
  ts_wait_stable
  ts_screen_colours
  ts_cursor
}

keys=(PageDown PageDown PageDown Down Down Up PageDown Down)
rows=(0024 0047 0070 0071 0072 0071 0094 0095)

ts_start "$doc"
ts_wait_for "Row=0001,Col=001"
for i in "${!keys[@]}"; do
  ts_keys "${keys[$i]}"
  ts_wait_for "Row=${rows[$i]},Col=001"
done
apart=$(ts_state)
ts_keys F
ts_wait_for "Enter string:"
typed=
for c in a b c d e f g h i j k l; do
  ts_type "$c"
  typed+=$c
  ts_wait_for "Enter string:  $typed"
done
apart_prompt=$(ts_state)

ts_start "$doc"
ts_wait_for "Row=0001,Col=001"
ts_keys "${keys[@]}"
ts_wait_for "Row=0095,Col=001"
together=$(ts_state)
[ "$together" = "$apart" ] ||
  fail "the keys together left another screen: $(diff <(echo "$apart") <(echo "$together") | cat -v)"
ts_keys F
ts_wait_for "Enter string:"
ts_type abcdefghijkl
ts_wait_for "Enter string:  abcdefghijkl"
together_prompt=$(ts_state)
[ "$together_prompt" = "$apart_prompt" ] ||
  fail "the characters together left another prompt: $(diff <(echo "$apart_prompt") <(echo "$together_prompt") | cat -v)"
echo "PASS"
