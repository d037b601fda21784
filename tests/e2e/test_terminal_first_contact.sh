# The terminal as a newcomer has it: 80x24 shows the document window and the
# status line with the title in the window's title; smaller ones are refused
# on standard error; a grown terminal, Ctrl+Z, ESCDELAY and the mouse wheel.
source "${TILDESHOW_E2E_LIB:?}" "$@"

status_line="Esc=Quit,T=Write,F=Find,C=Cont,Keys=↑,↓,→,←,PgUp,PgDn,Home,End,Row=0001,Col=001"
pane_title() { ts_tmux display -p -t "$TS_SESSION" '#{pane_title}'; }
host_title() { ts_tmux display -p -t "$TS_SESSION" '#{host}'; }
doc=$(for i in $(seq 1 60); do printf 'Line %02d\n' "$i"; done | ts_fixture doc "My Title")

# --- 80x24: rows 1 to 24 of the screen, the title row as the window title.
# The tour's title is what its title row reads at 80x25.
ts_start
ts_wait_for "Esc=Quit"
tour_title=$(ts_row 0 | sed 's/^ *//')
[ -n "$tour_title" ] || fail "the tour has no title row at 80x25"
tour_row1=$(ts_row 1)
ts_keys Escape
ts_wait_exit > /dev/null

ts_start -y 24
ts_wait_for "Esc=Quit"
ts_expect_eq "$(ts_row 0)" "$tour_row1" "the tour's first row at 80x24"
ts_row 23 | grep -q "^Esc=Quit" || fail "the tour's status line is not on row 23: [$(ts_row 23)]"
ts_expect_eq "$(pane_title)" "$tour_title" "the tour's window title"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status of the tour at 80x24"

ts_start -y 24 --keep-screen "$doc"
ts_wait_row 23 "$status_line"
ts_expect_eq "$(ts_row 0)" "Line 01" "row 0 at 80x24"
ts_expect_eq "$(ts_row 22)" "Line 23" "row 22 at 80x24"
ts_expect_eq "$(pane_title)" "My Title" "the window title while viewing"
ts_keys Down
ts_wait_row 23 "${status_line/Row=0001/Row=0002}"
ts_expect_eq "$(ts_row 0)" "Line 02" "row 0 after a scroll at 80x24"
ts_expect_eq "$(ts_row 22)" "Line 24" "row 22 after a scroll at 80x24"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status at 80x24"
# The 80x25 end state one row up, the last page kept: the cursor on the
# terminal's row 22.
ts_expect_eq "$(ts_cursor)" "22 0" "the cursor at the end at 80x24"
ts_expect_eq "$(pane_title)" "$(host_title)" "the window title given back"
ts_expect_terminal_restored
ts_expect_eq "$(ts_pane_modes)" "$TS_NORMAL_MODES" "pane modes after 80x24"

# A command's screen at 80x24 starts on the terminal's top row: the command
# asked about is in sight; after the key the document's rows come back.
cmd=$(printf 'Top\nA command ~/X{echo hello from the command}\n' | ts_fixture cmd "Cmd" 2> /dev/null)
ts_start -y 24 "$cmd"
ts_wait_row 1 "Run this command? (Y/N)"
ts_expect_eq "$(ts_row 0)" "echo hello from the command" "the command asked about at 80x24"
ts_keys n
ts_wait_row 2 "Not run: the answer was not Y."
ts_wait_for "Press any key to continue"
ts_keys x
ts_wait_row 23 "$status_line"
ts_expect_eq "$(ts_row 0)" "Top" "the document after the command's screen at 80x24"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after a command not run at 80x24"
# Run, under allow or answered Y, its output begins on the top row.
for how in allow ask; do
  ts_start -y 24 --commands "$how" "$cmd"
  if [ "$how" = ask ]; then
    ts_wait_row 1 "Run this command? (Y/N)"
    ts_keys y
  fi
  ts_wait_row 0 "hello from the command"
  ts_wait_row 2 "Press any key to continue......."
  ts_keys x
  ts_wait_row 23 "$status_line"
  ts_keys Escape
  ts_expect_eq "$(ts_wait_exit)" "0" "exit status after a command at 80x24 under $how"
done

# --- Smaller terminals: one line on standard error that says how to read
# the text anyway, status 2, nothing else: not the warnings of a text.
printf 'A ~/q slip\n' > "$TS_DIR/slip.txt"
for size in "79 25 doc.img" "80 23 doc.img" "60 20 slip.txt"; do
  set -- $size
  ts_start -x "$1" -y "$2" "$3"
  ts_expect_eq "$(ts_wait_exit)" "2" "exit status at $1x$2"
  refusal="tildeshow: the terminal is $1x$2; the viewer needs at least 80x24 (to read the text anyway: tildeshow $3 | less)"
  ts_expect_eq "$(ts_tmux capture-pane -p -J -t "$TS_SESSION" | sed '/^$/d')" "$refusal" "the refusal at $1x$2"
  ts_expect_eq "$(ts_screen | grep -c .)" "2" "rows on the pane at $1x$2 (one line, wrapped)"
  ts_expect_eq "$(pane_title)" "$(host_title)" "the window title at $1x$2"
  ts_expect_terminal_restored
  ts_expect_eq "$(ts_pane_modes)" "$TS_NORMAL_MODES" "pane modes at $1x$2"
done
# Standard error alone gets the line: standard output stays empty.
printf '#!/bin/sh\nexec %q "$@" 2> err.txt\n' "$TS_BIN" > "$TS_DIR/errors-to-file"
chmod +x "$TS_DIR/errors-to-file"
real_bin=$TS_BIN
TS_BIN=$TS_DIR/errors-to-file
ts_start -x 79 -y 25 "$doc"
ts_expect_eq "$(ts_wait_exit)" "2" "exit status with standard error to a file"
TS_BIN=$real_bin
ts_expect_eq "$(cat "$TS_DIR/err.txt")" \
  "tildeshow: the terminal is 79x25; the viewer needs at least 80x24 (to read the text anyway: tildeshow $doc | less)" \
  "standard error"
ts_expect_eq "$(ts_screen | grep -c .)" "0" "lines on the pane with standard error to a file"

# --- Grown while viewing, then Esc: the shell's output scrolls the whole window.
TS_AFTER_EXIT='seq 100'
ts_start "$doc"
ts_wait_row 24 "$status_line"
ts_tmux resize-window -t "$TS_SESSION" -x 80 -y 30
ts_keys Down  # a scroll sets the region on the grown terminal
ts_wait_for "Row=0002"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after growing"
ts_wait_row 28 "100"
region=$(ts_tmux display -p -t "$TS_SESSION" '#{scroll_region_upper},#{scroll_region_lower}')
ts_expect_eq "$region" "0,29" "the scroll region after growing"
ts_expect_eq "$(ts_row 0)" "72" "the top row after seq 100"
TS_AFTER_EXIT=

# --- Ctrl+Z under a shell with job control (without one the kernel ignores
# stop signals), on a terminal that can switch autowrap off: the shell gets
# the terminal in its normal mode, autowrap on; fg repaints, raw mode and
# autowrap off again, and a scroll is right in the scroll region.
ts_start_shell xterm-256color
wrap() { ts_tmux display -p -t "$TS_SESSION" '#{wrap_flag}'; }
rm -f "$TS_DIR"/stty.* "$TS_DIR"/exit.status
ts_at_prompt "stty -a > stty.before; clear"
ts_at_prompt "$(printf %q "$TS_BIN") $(printf %q "$doc")"
ts_wait_row 24 "$status_line"
ts_expect_eq "$(wrap)" "0" "autowrap while viewing"
ts_keys C-z
ts_wait_for "Stopped"
ts_expect_eq "$(wrap)" "1" "autowrap while stopped"
ts_expect_normal_while_stopped "while the viewer was stopped"
ts_wait_for "ready> "
ts_at_prompt "fg"
ts_wait_row 0 "$(printf '%36s%s' '' 'My Title')"
ts_wait_row 24 "$status_line"
ts_screen | grep -qF "ready>" && fail "not repainted after fg"
ts_expect_eq "$(wrap)" "0" "autowrap after fg"
ts_keys Down Down
ts_wait_row 24 "${status_line/Row=0001/Row=0003}"
for r in 1 12 23; do
  ts_expect_eq "$(ts_row "$r")" "Line $(printf %02d $((r + 2)))" "row $r after fg and a scroll"
done
ts_keys Escape
ts_wait_for "ready>"
ts_at_prompt "echo \$? > exit.status; stty -a > stty.after"
ts_expect_eq "$(ts_wait_exit)" "0" "exit status after Ctrl+Z and fg"
ts_expect_terminal_restored
ts_expect_eq "$(wrap)" "1" "autowrap at the end"

# --- ESCDELAY: a cursor key whose bytes come 120 ms apart is still the key.
ts_start ESCDELAY=200 "$doc"
ts_wait_row 24 "$status_line"
ts_bytes_in_pieces 0.12 1b "5b 42"
ts_wait_row 24 "${status_line/Row=0001/Row=0002}"
ts_bytes_in_pieces 0 78  # a sentinel key: the viewer still runs, and nothing quit it
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status with ESCDELAY"

# --- The wheel with --mouse: three lines a notch, reports off at the end.
ts_start view --mouse "$doc"
ts_wait_row 24 "$status_line"
ts_expect_eq "$(ts_tmux display -p -t "$TS_SESSION" '#{mouse_any_flag}')" "1" "mouse reports while viewing"
ts_type $'\e[<65;10;5M'
ts_wait_row 24 "${status_line/Row=0001/Row=0004}"
ts_type $'\e[<65;10;5M\e[<64;10;5M\e[<64;10;5M'
ts_wait_row 24 "$status_line"
ts_expect_eq "$(ts_row 1)" "Line 01" "row 1 after the wheel went back"
ts_keys Escape
ts_expect_eq "$(ts_wait_exit)" "0" "exit status with --mouse"
ts_expect_eq "$(ts_pane_modes)" "$TS_NORMAL_MODES" "pane modes after --mouse"
# Without --mouse the terminal keeps its own mouse.
ts_start "$doc"
ts_wait_row 24 "$status_line"
ts_expect_eq "$(ts_tmux display -p -t "$TS_SESSION" '#{mouse_any_flag}')" "0" "no mouse reports by default"
ts_keys Escape
ts_wait_exit > /dev/null
echo "PASS"
