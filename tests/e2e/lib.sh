# Helpers for the real-terminal tests: the built tildeshow in a fresh tmux
# server at 80x25, keys typed with send-keys, the screen read back with
# capture-pane. Sourced by each test_*.sh, which gets the binary as $1.

set -euo pipefail

TS_BIN=$(realpath "${1:?usage: test_x.sh PATH_TO_TILDESHOW}")
TS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tildeshow-e2e.XXXXXX")
TS_SOCKET_BASE="tildeshow-e2e-$$-$RANDOM"
TS_SOCKET=$TS_SOCKET_BASE
TS_STARTS=0
TS_SESSION=e2e

ts_tmux() { tmux -L "$TS_SOCKET" -f /dev/null "$@"; }

ts_cleanup() {
  ts_tmux kill-server >/dev/null 2>&1 || true
  rm -rf "$TS_DIR"
}
trap ts_cleanup EXIT

ts_screen() { ts_tmux capture-pane -p -t "$TS_SESSION"; }
# With the attributes as escape sequences.
ts_screen_colours() { ts_tmux capture-pane -p -e -t "$TS_SESSION"; }
# Row N (0 to 24) of the pane, trailing blanks dropped.
ts_row() { ts_screen | sed -n "$(($1 + 1))p" | sed 's/ *$//'; }
ts_row_colours() { ts_screen_colours | sed -n "$(($1 + 1))p"; }
# "row column" of the pane's cursor.
ts_cursor() { ts_tmux display -p -t "$TS_SESSION" '#{cursor_y} #{cursor_x}'; }

fail() {
  echo "FAIL: $*" >&2
  echo "--- the pane:" >&2
  ts_screen >&2 2>/dev/null || true
  exit 1
}

ts_expect_eq() {  # ACTUAL EXPECTED WHAT
  [ "$1" == "$2" ] || fail "$3: got [$1], expected [$2]"
}

# Starts tildeshow in the pane with the arguments given. Before the
# arguments: -x COLUMNS, -y ROWS, -r (every byte written to the pane is
# recorded in $TS_DIR/output.bytes, from the first) and NAME=VALUE settings
# for its environment. The terminal is tmux-256color in a UTF-8 locale,
# without COLORTERM or NO_COLOR unless given. The pane records the terminal
# modes before and after, the exit status and the viewer's process id, then
# waits.
ts_start() {
  local columns=80 rows=25 record= settings=()
  while [ $# -gt 0 ]; do
    case "$1" in
      -x) columns=$2; shift 2 ;;
      -y) rows=$2; shift 2 ;;
      -r) record=1; shift ;;
      *=*) settings+=("$1"); shift ;;
      *) break ;;
    esac
  done
  rm -f "$TS_DIR"/exit.status "$TS_DIR"/stty.* "$TS_DIR"/viewer.pid "$TS_DIR"/output.bytes \
    "$TS_DIR"/recording
  {
    # A recorded pane waits until its output goes to the file.
    [ -z "$record" ] || echo "until [ -e $(printf '%q' "$TS_DIR/recording") ]; do sleep 0.02; done"
    echo "cd $(printf '%q' "$TS_DIR")"
    echo "ulimit -c 0"
    echo "stty -a > stty.before"
    printf 'env -u COLORTERM -u NO_COLOR LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=tmux-256color'
    printf ' %q' "${settings[@]}" sh -c 'echo $$ > viewer.pid; exec "$0" "$@"' "$TS_BIN" "$@"
    echo
    echo 'echo $? > exit.status'
    echo "stty -a > stty.after"
    printf '%s\n' "$TS_AFTER_EXIT"
    echo "exec sleep 600"
  } > "$TS_DIR/run.sh"
  # Each start gets a server of its own: a server still shutting down
  # would refuse the next one.
  ts_tmux kill-server >/dev/null 2>&1 || true
  TS_STARTS=$((TS_STARTS + 1))
  TS_SOCKET=$TS_SOCKET_BASE-$TS_STARTS
  ts_tmux new-session -d -x "$columns" -y "$rows" -s "$TS_SESSION" "bash --noprofile --norc $TS_DIR/run.sh"
  if [ -n "$record" ]; then
    ts_tmux pipe-pane -o -t "$TS_SESSION" "cat > $(printf '%q' "$TS_DIR/output.bytes")"
    touch "$TS_DIR/recording"
  fi
}

# A fresh server whose pane is an interactive bash in $TS_DIR at 80x25, with
# job control (without it the kernel ignores stop signals), the prompt
# "ready> " and TERM as given, in a UTF-8 locale without COLORTERM or NO_COLOR.
ts_start_shell() {  # TERM
  ts_tmux kill-server >/dev/null 2>&1 || true
  TS_STARTS=$((TS_STARTS + 1))
  TS_SOCKET=$TS_SOCKET_BASE-$TS_STARTS
  ts_tmux new-session -d -x 80 -y 25 -s "$TS_SESSION" \
    "cd $(printf %q "$TS_DIR") && exec env -u COLORTERM -u NO_COLOR LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=$1 PS1='ready> ' bash --norc --noprofile -i"
  ts_wait_for "ready>"
}

# Types COMMAND at the shell's prompt.
ts_at_prompt() {
  ts_type "$1"
  ts_keys Enter
}

# With tildeshow or its command stopped: the shell takes a command, and the
# terminal is in the mode stty.before recorded. WHILE ends the messages.
ts_expect_normal_while_stopped() {  # WHILE
  ts_at_prompt "stty -a > stty.stopped"
  local deadline=$((SECONDS + 3))
  until [ -s "$TS_DIR/stty.stopped" ]; do
    [ $SECONDS -lt $deadline ] || fail "the shell did not take the command $1"
    sleep 0.05
  done
  diff "$TS_DIR/stty.before" "$TS_DIR/stty.stopped" >&2 || fail "the terminal is not in its normal mode $1"
}

# Shell commands the pane runs after tildeshow has ended and the modes are
# recorded, e.g. to show what the terminal does with text written then.
TS_AFTER_EXIT=

ts_keys() { ts_tmux send-keys -t "$TS_SESSION" "$@"; }
ts_type() { ts_tmux send-keys -t "$TS_SESSION" -l -- "$1"; }
# Sends bytes in pieces, GAP seconds apart: each PIECE is a list of hex
# bytes ("1b 5b"). One tmux command, so the gaps are the server's own delay
# and not the start-up time of a client.
ts_bytes_in_pieces() {  # GAP PIECE...
  local gap=$1 piece args=()
  shift
  for piece in "$@"; do
    [ ${#args[@]} -eq 0 ] || args+=(';' run-shell -d "$gap" ';')
    # shellcheck disable=SC2206
    args+=(send-keys -t "$TS_SESSION" -H $piece)
  done
  ts_tmux "${args[@]}"
}

# Waits until the pane shows TEXT (a fixed string), at most SECONDS (5).
ts_wait_for() {
  local deadline=$((SECONDS + ${2:-5}))
  while ! ts_screen | grep -qF -- "$1"; do
    [ $SECONDS -lt $deadline ] || fail "the pane never showed [$1]"
    sleep 0.05
  done
}

# Waits until the pane stays the same for a moment (a frame is read by the
# terminal in pieces), at most SECONDS (5).
ts_wait_stable() {
  local deadline=$((SECONDS + ${1:-5})) before= after
  after=$(ts_tmux capture-pane -p -e -t "$TS_SESSION")
  while [ "$before" != "$after" ] || [ -z "$before" ]; do
    [ $SECONDS -lt $deadline ] || fail "the pane never settled"
    before=$after
    sleep 0.05
    after=$(ts_tmux capture-pane -p -e -t "$TS_SESSION")
  done
}

# Waits until row N reads exactly TEXT.
ts_wait_row() {
  local deadline=$((SECONDS + ${3:-5}))
  while [ "$(ts_row "$1")" != "$2" ]; do
    [ $SECONDS -lt $deadline ] || fail "row $1 never read [$2] (it reads [$(ts_row "$1")])"
    sleep 0.05
  done
}

# Waits until COMMAND... succeeds (a file the viewer writes, say), at most
# 5 seconds; WHAT names it when it never does.
ts_wait_until() {  # WHAT COMMAND...
  local what=$1 deadline=$((SECONDS + 5))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "$what"
    sleep 0.05
  done
}

# Waits for tildeshow to end; prints its exit status.
ts_wait_exit() {
  local deadline=$((SECONDS + ${1:-5}))
  while [ ! -s "$TS_DIR/exit.status" ] || [ ! -s "$TS_DIR/stty.after" ]; do
    [ $SECONDS -lt $deadline ] || fail "tildeshow did not end"
    sleep 0.05
  done
  cat "$TS_DIR/exit.status"
}

# Waits until what a recorded pane was written has all reached its file;
# prints the file's name.
ts_recorded() {
  local before=-1 after
  after=$(stat -c %s "$TS_DIR/output.bytes" 2> /dev/null || echo 0)
  while [ "$before" != "$after" ]; do
    sleep 0.1
    before=$after
    after=$(stat -c %s "$TS_DIR/output.bytes" 2> /dev/null || echo 0)
  done
  echo "$TS_DIR/output.bytes"
}

ts_viewer_pid() {
  local deadline=$((SECONDS + 5))
  while [ ! -s "$TS_DIR/viewer.pid" ]; do
    [ $SECONDS -lt $deadline ] || fail "tildeshow never started"
    sleep 0.05
  done
  cat "$TS_DIR/viewer.pid"
}

# The terminal is back in the mode it had before tildeshow started.
ts_expect_terminal_restored() {
  diff "$TS_DIR/stty.before" "$TS_DIR/stty.after" >&2 || fail "the terminal modes were not restored"
}

# The pane's modes as tmux keeps them: cursor shown, line wrap, insert,
# origin, keypad, cursor keys, mouse, alternate screen, and the scroll
# region ("whole" when it is the whole pane). TS_NORMAL_MODES is what a
# fresh terminal has.
ts_pane_modes() {
  local flags upper lower height
  IFS=, read -r flags upper lower height < <(ts_tmux display -p -t "$TS_SESSION" \
    '#{cursor_flag} #{wrap_flag} #{insert_flag} #{origin_flag} #{keypad_flag} #{keypad_cursor_flag} #{mouse_any_flag} #{alternate_on},#{scroll_region_upper},#{scroll_region_lower},#{pane_height}')
  if [ "$upper" = 0 ] && [ "$lower" = $((height - 1)) ]; then
    echo "$flags whole"
  else
    echo "$flags $upper-$lower"
  fi
}
TS_NORMAL_MODES="1 1 0 0 0 0 0 0 whole"

source "$(dirname "${BASH_SOURCE[0]}")/../support/book_text.sh"

# Makes a document image NAME.img in the test folder from standard input,
# with `tildeshow make`; extra arguments go to make.
ts_fixture() {  # NAME TITLE [MAKE OPTIONS...]
  local name=$1 title=$2
  shift 2
  cat > "$TS_DIR/$name.txt"
  "$TS_BIN" make -t "$title" -o "$TS_DIR/$name.img" "$@" "$TS_DIR/$name.txt" >/dev/null \
    || fail "could not make the fixture $name"
  echo "$TS_DIR/$name.img"
}

# The whole pane against a checked-in screen, tests/e2e/screens/NAME.txt
# (25 rows as capture-pane gives them, trailing blanks dropped), once the
# pane has settled: a failure shows the rows that differ. With
# TS_SAVE_SCREENS=1 the pane is written as the screen file instead (to make
# or update one; read it before checking it in).
TS_SCREENS=$(dirname "${BASH_SOURCE[0]}")/screens
ts_expect_screen() {  # NAME
  local expected="$TS_SCREENS/$1.txt" got="$TS_DIR/screen.$1.txt"
  ts_wait_stable
  ts_screen | sed 's/ *$//' > "$got"
  if [ -n "${TS_SAVE_SCREENS:-}" ]; then
    cp "$got" "$expected"
    return
  fi
  [ -f "$expected" ] || fail "no screen file $expected (the pane is in $got)"
  diff -u --label "expected $1" --label "the pane" "$expected" "$got" >&2 \
    || fail "the screen differs from screens/$1.txt"
}

# expect_pane_is_reference WHAT IMAGE [--book] KEY-NAME...: the settled pane
# and its cursor equal the C++ viewer's after the keys (pane_reference).
expect_pane_is_reference() {
  local what=$1 image=$2 pane="$TS_DIR/pane.txt" row column
  shift 2
  ts_wait_stable
  ts_tmux capture-pane -p -e -N -t "$TS_SESSION" > "$pane"
  read -r row column < <(ts_cursor)
  "${PANE_REFERENCE:?the tests get PANE_REFERENCE from ctest}" compare "$image" "$pane" "$row" "$column" "$@" >&2 ||
    fail "$what: the pane differs from the C++ viewer's screen"
}
