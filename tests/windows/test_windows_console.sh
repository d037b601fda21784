# The Windows viewer under wine, started from cmd.exe: after Esc the
# console is given back as cmd had it (its input echoed and edited again,
# its own screen buffer active), and after Ctrl+C too, which ends the
# viewer as Windows ends a program it interrupts. A document's command is
# asked about, runs through cmd.exe /C, and its output stays on the screen
# under the continue message. T refuses read-only files and devices. The
# largest document make takes shows itself; into a file the viewer writes
# the text, and a broken document is one line and exit status 2.
source "${TILDESHOW_E2E_LIB:?}" "$@"
source "$(dirname "${BASH_SOURCE[0]}")/windows_lib.sh"
need_wine

{
  echo 'F1 runs a command; Esc quits'
  for i in $(seq 1 29); do echo "Line $i"; done
  echo '~#1~/X{echo hello from cmd>out.txt& echo shown by the command}'
  for i in $(seq 31 40); do echo "Line $i"; done
} > "$TS_DIR/command.txt"
make_windows_file command "Command"

# Into a file or a pipe the viewer writes the text, as `view` does; a
# document it cannot show is one line and exit status 2, the console never
# taken.
(cd "$TS_DIR" && WINEDEBUG=-all "$TS_WINE" command.exe < /dev/null > piped.txt 2> piped.err) ||
  fail "the viewer into a file: $(cat "$TS_DIR/piped.err")"
cmp -s "$TS_DIR/piped.txt" <("$TS_BIN" text --utf8 "$TS_DIR/command.img") ||
  fail "the viewer wrote into a file what text --utf8 does not: $(head -3 "$TS_DIR/piped.txt")"
cp "$TS_DIR/command.exe" "$TS_DIR/broken.exe"
printf '\x00\x00' | dd of="$TS_DIR/broken.exe" bs=1 seek=$((0x11D9 - 0xC0)) conv=notrunc status=none
status=0
(cd "$TS_DIR" && WINEDEBUG=-all "$TS_WINE" broken.exe < /dev/null > broken.out 2> broken.err) || status=$?
ts_expect_eq "$status" "2" "exit status of a broken document"
ts_expect_eq "$(tr -d '\r' < "$TS_DIR/broken.err")" \
  "tildeshow: the carried document: entryCount at 0x11D9 is 0; it must be at least 1" \
  "the refusal"

TS_BIN=$TS_WINE ts_start WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all cmd
# wine may take a while to start cmd.exe on a busy machine.
ts_wait_for ">" 60
at_cmd() {  # COMMAND: typed at cmd's prompt
  ts_type "$1"
  ts_keys Enter
}

# Esc: cmd's prompt comes back and takes a command, echoing what is typed.
at_cmd "command.exe"
ts_wait_for "Row=0001,Col=001" 10
send_keys Escape
ts_wait_for ">" 10
at_cmd "echo back at the prompt"
ts_wait_for "back at the prompt" 5
ts_expect_eq "$(ts_screen | grep -c 'back at the prompt')" "2" "cmd echoes the command and prints it"

# The command: asked about, run by cmd.exe, its output left for the
# continue message; a key goes back to the top.
at_cmd "cls"
at_cmd "command.exe"
ts_wait_for "Row=0001,Col=001" 10
send_keys F1
ts_wait_for "Run this command? (Y/N)" 5
ts_screen | grep -qF "echo hello from cmd>out.txt& echo shown by the command" ||
  fail "the command is shown as it will run"
# The question is up before the keys typed ahead are dropped: a moment
# for them to go, so that the answer is not taken for one.
sleep 0.3
send_keys y
ts_wait_for "Press any key to continue" 10
# The output's line ends with CR LF, and the message begins with one.
ts_expect_eq "$(ts_screen | grep -A2 -x 'shown by the command *' | sed 's/ *$//' | tr '\n' '|')" \
  "shown by the command||Press any key to continue.......|" \
  "the continue message under the command's output"
ts_wait_until "the command wrote no out.txt" test -s "$TS_DIR/out.txt"
ts_expect_eq "$(cat "$TS_DIR/out.txt")" $'hello from cmd\r' "what the command wrote"
send_keys Space
ts_wait_for "Row=0001,Col=001" 5
ts_expect_eq "$(ts_row 1)" "F1 runs a command; Esc quits" "the top after the command"
send_keys Escape
ts_wait_for ">" 10

# The largest document make takes: its image reaches the last page below
# the PE header at 0x10000, and End shows its last line.
lines=1000
text_bytes=$((0xFFF0 - 0x1768 - 2 * (lines + 1)))
last='The last line of a full-size document'
{
  for ((i = 0; i < 999; i++)); do printf 'Line %04d of a full-size document .....................\n' $i; done
  printf '%s%*s\n' "$last" $((text_bytes - 999 * 57 - 2 - ${#last})) ''
} > "$TS_DIR/full.txt"
make_windows_file full "Full size"
"$TS_BIN" info "$TS_DIR/full.exe" | grep -q '^room left: *0 bytes' || fail "full.exe is not full-size"
"$TS_BIN" info "$TS_DIR/full.exe" | grep -qF "Windows console viewer whose PE header is at 0x10000" ||
  fail "info names the Windows viewer: $("$TS_BIN" info "$TS_DIR/full.exe" | grep 'file size')"
at_cmd "cls"
at_cmd "full.exe"
ts_wait_for "Row=0001,Col=001" 10
send_keys End
ts_wait_for "Row=0978,Col=001" 5
ts_expect_eq "$(ts_row 23 | sed 's/ *$//')" "$last" "the last line"
send_keys Escape
ts_wait_for ">" 10
at_cmd "exit"
ts_expect_eq "$(ts_wait_exit 10)" "0" "cmd's exit status"
ts_expect_terminal_restored

# Ctrl+C: the viewer gives the console back and ends with Windows' status
# for an interrupted program, 0xC000013A (wine hands its low byte to the
# shell). Wine's cmd ends on Ctrl+C itself, so the viewer runs alone here.
start_windows_viewer "$TS_DIR/command.exe"
ts_wait_for "Row=0001,Col=001" 10
# Before that, T refuses a read-only file and a device, saying so over the
# status line until the next key, and leaves the file as it was.
printf 'keep me\r\n' > "$TS_DIR/kept.txt"
chmod a-w "$TS_DIR/kept.txt"
prompt_gone() { ! ts_screen | grep -qF "ENTER:"; }
for name in kept.txt CON nul.txt; do
  # Esc at the prompt empties the name the field keeps from the last T.
  send_keys t
  ts_wait_for "ENTER:" 5
  send_keys Escape
  ts_wait_until "the write prompt stayed after Esc" prompt_gone
  send_keys t type:$name Enter
  case $name in
    kept.txt) ts_wait_for "Not written: the file is read-only" 5 ;;
    *) ts_wait_for "Not written: a device, not a file" 5 ;;
  esac
  send_keys Down
  ts_wait_for "Row=0002,Col=001" 5
  send_keys Up
  ts_wait_for "Esc=Quit,T=Write" 5
done
ts_expect_eq "$(cat "$TS_DIR/kept.txt")" $'keep me\r' "the read-only file"
[ ! -e "$TS_DIR/CON" ] && [ ! -e "$TS_DIR/nul.txt" ] || fail "a device name made a file"
ts_keys C-c
ts_expect_eq "$(ts_wait_exit 10)" "$((0xC000013A & 0xFF))" "exit status after Ctrl+C"
ts_expect_terminal_restored
echo "PASS"
