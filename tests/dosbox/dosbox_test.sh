#!/bin/bash
# One DOSBox test: a document image made by tildeshow runs in DOSBox with
# keys typed ahead by KEYS.COM, DUMP.COM writes the screen it leaves, and
# dosbox_reference compares that with the C++ viewer's screen after the same
# keys. DOSBox runs headless, with no sound, on a fresh folder mounted as C:,
# for at most 20 s (a viewer left waiting for a key is stopped there).
#
# usage: dosbox_test.sh CASE TILDESHOW DOSBOX_REFERENCE PROGRAMS_FOLDER
#   PROGRAMS_FOLDER holds KEYS.COM, DUMP.COM, FRAMES.COM, SHOWKEYS.COM,
#   SETVIDEO.COM, EATMEM.COM and MEMFREE.COM.
# Exit status 0: passed; 1: failed; 77: skipped (the image does not carry the
# code this case is about).
# shellcheck disable=SC2088  # the tildes in the documents are markup
set -u

case_name=$1
tildeshow=$2
reference=$3
programs=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/dosbox-test.XXXXXX")
# DOSBOX_TEST_KEEP=1 keeps the folder (image, dosbox.conf, SCREEN.BIN) to look at.
if [ "${DOSBOX_TEST_KEEP:-0}" = 1 ]; then
  echo "folder: $work"
else
  trap 'rm -rf "$work"' EXIT
fi

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

# The keyboard buffer of the BIOS holds 15 keys: everything a case types
# must be in it before the program that reads them starts.
key_words() {
  "$reference" keys "$@" || fail "unknown key names: $*"
}

# The emulated video card: an SVGA card in colour mode 3, or "hercules" for
# monochrome mode 7.
dosbox_machine=svga_s3

# Lines of the autoexec between the keys and the viewer.
before_viewer=()

# The image DOSBox runs, in the folder mounted as C:.
viewer_file=DOC.EXE

# How KEYS.COM types: ahead, or with "/W" one key at each wait (the reference
# then takes them the same way).
keys_command=KEYS

# run_dosbox LINE...: runs the lines in DOSBox's autoexec, in the folder
# mounted as C:, with echo off so that the shell writes nothing on the screen
# the viewer leaves.
run_dosbox() {
  local program
  for program in KEYS DUMP SHOWKEYS FRAMES SETVIDEO EATMEM MEMFREE; do
    cp "$programs/$program.COM" "$work"/ || fail "the test programs are not built in $programs"
  done
  {
    printf '[sdl]\noutput=surface\n'
    printf '[mixer]\nnosound=true\n'
    printf '[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n'
    printf '[sblaster]\nsbtype=none\n'
    printf '[gus]\ngus=false\n'
    printf '[midi]\nmpu401=none\nmididevice=none\n'
    printf '[dosbox]\nmachine=%s\n' "$dosbox_machine"
    printf '[autoexec]\n@echo off\nmount c "%s"\nc:\n' "$work"
    printf '%s\n' "$@"
    printf 'exit\n'
  } >"$work/dosbox.conf"
  local started=$SECONDS
  HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 20 "${DOSBOX:-dosbox}" -conf "$work/dosbox.conf" -exit >"$work/dosbox.log" 2>&1
  local status=$?
  [ $status -eq 0 ] || { cat "$work/dosbox.log"; fail "dosbox ended with status $status"; }
  echo "DOSBox ran for $((SECONDS - started)) s"
}

# The file DOSBox made for a DOS name (DOS names are not case sensitive).
dos_file() {
  find "$work" -maxdepth 1 -iname "$1" -print -quit
}

# DOSBox's shell opens the file of a redirection before it looks at the IF
# of its line, so "if errorlevel 1 echo x> F" leaves an empty F when the
# test is false: an error is told by a file that is not empty.
said() {
  local file
  file=$(dos_file "$1")
  [ -n "$file" ] && [ -s "$file" ]
}

# make_image TITLE [MAKE OPTION...]: the document in doc.txt as DOC.EXE.
make_image() {
  local title=$1
  shift
  "$tildeshow" make "$work/doc.txt" -o "$work/DOC.EXE" -t "$title" "$@" 2>"$work/make.log" ||
    { cat "$work/make.log"; fail "tildeshow make refused the document"; }
  image_code=$("$reference" viewer "$work/DOC.EXE") || fail "cannot read the image"
  echo "image: DOC.EXE carries the $image_code"
}

# The viewer cases are skipped, saying so, on an image that does not carry
# this build's real-mode viewer.
need_viewer() {
  if [ "$image_code" != "real-mode viewer" ]; then
    echo "SKIPPED ($case_name): the image carries the $image_code, not the real-mode viewer"
    exit 77
  fi
}

# view_and_compare [--options REFERENCE OPTIONS --] KEY NAME...: runs DOC.EXE
# after the keys, with FRAMES.COM keeping the screen at every key read, dumps
# the screen it leaves, and compares them all with the C++ viewer's. The
# viewer must end with ERRORLEVEL 0 and page 0 shown.
view_and_compare() {
  local options=()
  if [ "${1:-}" = "--options" ]; then
    shift
    while [ "$1" != "--" ]; do options+=("$1"); shift; done
    shift
  fi
  local words
  words=$(key_words "$@") || exit 1
  need_viewer
  [ "$keys_command" = KEYS ] || options+=(--one-a-wait)
  run_dosbox "$keys_command $words" 'if errorlevel 1 echo keys refused> KEYSFAIL.TXT' 'FRAMES' \
    "${before_viewer[@]}" "$viewer_file" 'if errorlevel 1 echo ERRORLEVEL 1 or more> EXITCODE.TXT' \
    'SETVIDEO' 'if errorlevel 1 echo page 1 or more> PAGE.TXT' 'DUMP'
  ! said KEYSFAIL.TXT || fail "KEYS.COM could not store the keys $words"
  ! said EXITCODE.TXT || fail "$viewer_file ended with ERRORLEVEL 1 or more, not 0"
  ! said PAGE.TXT || fail "$viewer_file left a display page other than 0 shown"
  echo "$viewer_file ended with ERRORLEVEL 0 and page 0 shown"
  local dump frames
  dump=$(dos_file SCREEN.BIN)
  [ -n "$dump" ] || { cat "$work/dosbox.log"; fail "DUMP.COM wrote no SCREEN.BIN"; }
  frames=$(dos_file FRAMES.BIN)
  [ -n "$frames" ] || { cat "$work/dosbox.log"; fail "FRAMES.COM made no FRAMES.BIN"; }
  # shellcheck disable=SC2086  # the words are separate arguments
  "$reference" compare "${reference_image:-$work/DOC.EXE}" "$dump" --frames "$frames" "${options[@]}" $words ||
    fail "the DOSBox screen differs from the C++ viewer's (keys: $*)"
}

source "$(dirname "${BASH_SOURCE[0]}")/../support/book_text.sh"

numbered_lines() {
  local i
  for ((i = $1; i <= $2; i++)); do echo "Line $i of the document, some words to fill the row: $i"; done
}

# The opening colour, codes in both cases, tildes shown, a single digit
# dropped, hidden text, a new title, blinking.
colour_document() {
  {
    echo '~4EThe opening colour is yellow on red'
    echo '~1FWhite on blue ~2Agreen ~c0black on light red ~70reverse ~0fwhite'
    echo 'A tilde ~~ shown, ~G0 shown, ~1x drops its tilde, ~{brace'
    echo '~/OThis part is hidden~/N and this part shows in place'
    echo '~/H{A title from the text}~17Grey on blue after the title command'
    echo 'Blink ~9Elight yellow on blue, blinking ~8F'
    numbered_lines 6 30
    echo '~5Bthe last line in cyan on magenta'
  } >"$work/doc.txt"
}

# command_document COMMAND: a first page without commands, and a label F1
# jumps to, on a line that runs COMMAND.
command_document() {
  {
    echo 'F1 runs a DOS command'
    numbered_lines 1 29
    printf '%s\n' "~#1~/X{$1}"
    numbered_lines 31 40
  } >"$work/doc.txt"
}

case "$case_name" in
  keys)
    # Fifteen keys fill the BIOS buffer and reach the next program whole and
    # in order; a sixteenth is refused.
    names=(F1 a Z Enter PgDn Left Home 7 Backspace Tab F10 Space Del x Esc)
    words=$(key_words "${names[@]}") || exit 1
    extra=$(key_words b) || exit 1
    run_dosbox "KEYS $words" 'if errorlevel 1 echo refused> KEYSFAIL.TXT' \
      "KEYS $extra" 'if errorlevel 1 echo refused> FULL.TXT' 'SHOWKEYS' 'DUMP'
    ! said KEYSFAIL.TXT || fail "KEYS.COM refused 15 keys"
    said FULL.TXT || fail "KEYS.COM stored a sixteenth key in a full buffer"
    dump=$(dos_file SCREEN.BIN)
    [ -n "$dump" ] || fail "DUMP.COM wrote no SCREEN.BIN"
    size=$(stat -c %s "$dump")
    [ "$size" -eq 4003 ] || fail "SCREEN.BIN holds $size bytes, not 4,000, the cursor and the mode"
    # Cell i of row 0 holds key i: character, then scan code as attribute.
    read -r -a bytes < <(od -An -v -tx1 -N $((2 * ${#names[@]})) "$dump" | tr "a-f\n" "A-F ")
    i=0
    for word in $words; do
      shown="${bytes[2 * i + 1]}${bytes[2 * i]}"
      [ "$shown" = "$word" ] || fail "key $i (${names[i]}): typed $word, the program read $shown"
      i=$((i + 1))
    done
    echo "the ${#names[@]} keys reached SHOWKEYS.COM in order and DUMP.COM found them on row 0"
    ;;
  quit)
    # Paging and scrolling, then Esc: the title and the text stay, row 24 is
    # blanked and the cursor waits on row 23.
    numbered_lines 0 59 >"$work/doc.txt"
    make_image "Paging then Esc"
    view_and_compare PgDn Down Down Right Esc
    ;;
  colours)
    # A page of markup colours. End draws the last page in the colour last
    # drawn; Home brings back the opening colour for the page compared.
    colour_document
    make_image "Colours"
    view_and_compare End Home Esc
    ;;
  direct)
    # "s" sends the cells straight into video memory, each after a look at
    # the CRT status port.
    colour_document
    make_image "Direct video"
    view_and_compare s PgDn Up Down Esc
    ;;
  monochrome)
    # Mode 7 on a Hercules card: video memory at 0B000h, the status port at
    # 3BAh, through the BIOS and directly.
    dosbox_machine=hercules
    colour_document
    make_image "Monochrome"
    view_and_compare --options --mode 7 -- PgDn s PgUp Down Esc
    ;;
  search)
    # Find a text, then continue to its next place.
    {
      numbered_lines 0 29
      echo 'Here is the needle in the haystack'
      numbered_lines 31 49
      echo 'A second needle further on'
      numbered_lines 51 79
    } >"$work/doc.txt"
    make_image "Search"
    view_and_compare f n e e d l e Enter c Esc
    ;;
  label)
    # F2 and F1 jump to the labels marked in the text.
    {
      echo 'Press F1 or F2'
      numbered_lines 1 29
      echo '~#1Label one is here'
      numbered_lines 31 59
      echo '~#2Label two is here'
      numbered_lines 61 89
    } >"$work/doc.txt"
    make_image "Labels"
    view_and_compare F2 Down F1 Esc
    ;;
  every_byte)
    # Every byte but CR, LF and the tilde is a glyph on screen: control
    # codes too, through the BIOS and written straight into video memory.
    {
      for ((high = 0; high < 16; high += 4)); do
        for ((b = high * 16; b < (high + 4) * 16; b++)); do
          case $b in 10 | 13 | 126) b_text='.' ;; *) printf -v b_text "\\x%02x" $b ;; esac
          printf "%b" "$b_text"
        done
        printf '\n'
      done
    } >"$work/doc.txt"
    make_image "Every byte" --encoding cp437 --tabs 0
    view_and_compare Right Left s Right Left Esc
    ;;
  goto)
    # Go to line 40; the field keeps "40" for the next N, edited to 47.
    numbered_lines 0 79 >"$work/doc.txt"
    make_image "Go to line"
    view_and_compare n 4 0 Enter n Backspace 7 Enter Esc
    ;;
  presentation)
    # A menu: its own status text, keys restricted to F1 to F10 and Esc; a
    # jump releases them and names the page; a "~/Q" page ends the show after
    # its page is drawn, with no Esc.
    {
      echo '~/F{F1 starts, Esc quits}~/PA menu that takes only F1 to F10 and Esc'
      numbered_lines 1 29
      echo '~#1~/H{Page one}~/RPage one: every key acts again'
      numbered_lines 31 59
      echo '~#2~/H{The end}~4FThe last page ~/Q, drawn to the end of its line'
      numbered_lines 61 70
    } >"$work/doc.txt"
    make_image "Presentation"
    view_and_compare PgDn Down F1 Down Down F2
    ;;
  write)
    # T writes the document, as stored, to the file named at the prompt.
    {
      echo '~1EA document to write, markup and all: ~~ ~/H{Written}'
      numbered_lines 1 40
    } >"$work/doc.txt"
    make_image "Write"
    view_and_compare --options --written D.TXT="$work/D.TXT" -- t D . T X T Enter Esc
    written=$(dos_file D.TXT)
    [ -n "$written" ] || fail "the viewer in DOSBox wrote no D.TXT"
    ;;
  command)
    # A label jump reaches "~/X{...}": COMSPEC runs the command, a key at the
    # continue message goes back to the top.
    command='echo hello> C:\OUT.TXT'
    command_document "$command"
    make_image "Command"
    view_and_compare --options --command "$command" -- F1 Space Esc
    out=$(dos_file OUT.TXT)
    [ -n "$out" ] || fail "the command made no OUT.TXT"
    [ "$(cat "$out")" = $'hello\r' ] || fail "OUT.TXT holds $(od -c "$out" | head -3)"
    echo "the command wrote OUT.TXT: hello"
    ;;
  no_comspec)
    # Without COMSPEC in the environment nothing is started; the cleared
    # screen, the continue message and the key wait still follow.
    command='echo hello> C:\OUT.TXT'
    command_document "$command"
    make_image "No COMSPEC"
    before_viewer=('set COMSPEC=')
    view_and_compare --options --no-comspec -- F1 Space Esc
    [ -z "$(dos_file OUT.TXT)" ] || fail "a command ran with no COMSPEC"
    echo "no command ran"
    ;;
  slide_show)
    # Three slides, each waiting for a key ("~/W") and then jumping to the
    # next: two rounds, one key at each wait, and Esc at the third round's
    # first wait quits with that slide half drawn.
    {
      for slide in 1 2 3; do
        echo "~#${slide}Slide ${slide}: press a key~/W~/$((slide % 3 + 1))"
        numbered_lines 1 29
      done
    } >"$work/doc.txt"
    make_image "Slide show"
    keys_command='KEYS /W'
    view_and_compare x x x x x x Esc
    ;;
  windows)
    # A file made with --windows: DOS loads the image its header counts and
    # never the Windows viewer behind it, so its run is the plain image's,
    # screen for screen at every key read.
    {
      echo '~1EPress F1 for the label; the Windows viewer follows this image'
      numbered_lines 1 29
      echo '~#1~4FLabel one is here'
      numbered_lines 31 59
    } >"$work/doc.txt"
    if ! "$tildeshow" make --windows "$work/doc.txt" -o "$work/DOC.EXE" -t "Windows" \
      2>"$work/make.log"; then
      grep -q "without its Windows viewer" "$work/make.log" &&
        { echo "SKIPPED ($case_name): $(cat "$work/make.log")"; exit 77; }
      cat "$work/make.log"
      fail "make --windows refused the document"
    fi
    "$tildeshow" make "$work/doc.txt" -o "$work/PLAIN.EXE" -t "Windows" || fail "make refused it"
    image_code=$("$reference" viewer "$work/PLAIN.EXE") || fail "cannot read the image"
    plain=$(stat -c %s "$work/PLAIN.EXE")
    [ "$(stat -c %s "$work/DOC.EXE")" -gt $((plain + 65536)) ] || fail "DOC.EXE carries no viewer"
    cmp -s <(head -c 60 "$work/PLAIN.EXE") <(head -c 60 "$work/DOC.EXE") &&
      cmp -s <(tail -c +65 "$work/PLAIN.EXE") <(head -c "$plain" "$work/DOC.EXE" | tail -c +65) ||
      fail "DOC.EXE's image differs from PLAIN.EXE beyond 0x3C-0x3F"
    reference_image=$work/PLAIN.EXE
    view_and_compare PgDn End F1 Home Esc
    ;;
  full_size)
    # The largest text make takes: the image ends at 0xFFF0, clear of the
    # stack DOS starts it with. End shows the last lines, with the label and
    # the status text on the last one.
    last='~#1~/F{The last line of a full-size document}The last line'
    lines=1000
    text_bytes=$((0xFFF0 - 0x1768 - 2 * (lines + 1)))
    # 999 lines of 55 characters and CR LF; the last one takes the rest.
    pad=$((text_bytes - 999 * 57 - 2 - ${#last}))
    {
      for ((i = 0; i < 999; i++)); do
        printf 'Line %04d of a full-size document .....................\n' $i
      done
      printf '%s%*s\n' "$last" $pad ''
    } >"$work/doc.txt"
    make_image "Full size"
    "$tildeshow" info "$work/DOC.EXE" | grep -q '^room left: *0 bytes' ||
      fail "the image is not full-size: $("$tildeshow" info "$work/DOC.EXE" | grep room)"
    view_and_compare End F1 Esc
    ;;
  page_one)
    # The program before left display page 1 shown: the viewer shows page 0,
    # where it draws, with the write prompt's DOS output and the BIOS
    # scrolls there too, and quits leaving it shown.
    numbered_lines 0 59 >"$work/doc.txt"
    make_image "Page one"
    before_viewer=('SETVIDEO P1')
    view_and_compare --options --page 1 -- Down t Esc PgDn Esc
    ;;
  command_mode7)
    # The command sets mode 7: with direct video on, after the continue
    # message the page is stored straight into the monochrome memory at
    # 0B000h, after looks at 3BAh; the second time, Esc at the continue
    # message quits.
    command='SETVIDEO M7'
    command_document "$command"
    make_image "Mode 7 after a command"
    view_and_compare --options --command "$command" --command-sets-mode 7 -- \
      s F1 Space PgDn F1 Esc
    ;;
  command_40_columns)
    # The command sets 40 columns: after the continue message the viewer
    # gives the start-up's message and ends, drawing nothing in that mode.
    command='SETVIDEO M1'
    command_document "$command"
    make_image "40 columns after a command"
    view_and_compare --options --command "$command" --command-sets-mode 1 -- F1 Space
    ;;
  book)
    # A book: the contents runs part 2 through the command interpreter, a
    # key scrolls the part, Esc ends it, the continue message, a key, the
    # contents' top, Esc. The C++ viewer shows the part in place, and its
    # screen at every key read is DOSBox's.
    book_text >"$work/doc.txt"
    "$tildeshow" make "$work/doc.txt" -o "$work/BOOK.EXE" -t "A book" 2>"$work/make.log" ||
      { cat "$work/make.log"; fail "tildeshow make refused the book"; }
    grep -q "a book of 3 parts: .*BOOK1.EXE to .*BOOK3.EXE" "$work/make.log" ||
      fail "make made no book of 3 parts: $(cat "$work/make.log")"
    image_code=$("$reference" viewer "$work/BOOK.EXE") || fail "cannot read the image"
    viewer_file=BOOK.EXE
    reference_image=$work/BOOK.EXE
    view_and_compare --options --book -- F2 Down Esc Space Esc
    ;;
  book_memory)
    # What a part takes on DOS: MEMFREE.COM at the prompt, and again in a
    # part's place (run by the contents through the command interpreter),
    # says how much a program started there is given; the part asks for its
    # whole 64 KB segment by its header.
    book_text >"$work/doc.txt"
    "$tildeshow" make "$work/doc.txt" -o "$work/BOOK.EXE" -t "A book" 2>"$work/make.log" ||
      { cat "$work/make.log"; fail "tildeshow make refused the book"; }
    image_code=$("$reference" viewer "$work/BOOK.EXE") || fail "cannot read the image"
    need_viewer
    words=$(key_words F2 Space Esc) || exit 1
    run_dosbox 'MEMFREE' "KEYS $words" 'COPY MEMFREE.COM BOOK2.EXE' 'BOOK.EXE'
    free=$(dos_file MEMFREE.BIN)
    [ -n "$free" ] && [ "$(stat -c %s "$free")" -eq 4 ] || fail "MEMFREE.COM did not run twice"
    read -r prompt nested < <(od -An -v -tu2 "$free")
    # The part's header: its image and the extra paragraphs it asks for at least.
    part=$(od -An -v -tu2 -j 2 -N 10 "$work/BOOK1.EXE" | awk '{ print int(($2 * 512 - (($1 == 0) ? 0 : 512 - $1) + 15) / 16) - 4 + $5 }')
    contents=$("$tildeshow" info "$work/BOOK.EXE" | sed -n 's/^image size: *\([0-9]*\) bytes.*/\1/p')
    echo "a program at the prompt is given $((prompt * 16 / 1024)) KB ($prompt paragraphs)"
    echo "in a part's place, under the contents ($contents bytes of image, kept when it runs a command) and COMMAND.COM: $((nested * 16 / 1024)) KB ($nested paragraphs)"
    echo "the part asks for $part paragraphs ($((part * 16 / 1024)) KB): each nesting takes $(((prompt - nested + part) * 16 / 1024)) KB"
    [ "$part" -eq 4096 ] || fail "the part asks for $part paragraphs, not its 64 KB segment"
    [ "$nested" -ge "$part" ] || fail "no room for a part under the contents"
    ;;
  low_memory)
    # The image asks DOS for its whole 64 KB segment: with 60 KB free DOS
    # refuses to start it and nothing of the viewer is drawn; with 68 KB free
    # it runs.
    numbered_lines 0 59 >"$work/doc.txt"
    make_image "Low memory"
    need_viewer
    run_dosbox 'EATMEM 60' 'if errorlevel 1 echo not eaten> EATFAIL.TXT' 'DOC.EXE' \
      'if errorlevel 1 echo ERRORLEVEL 1 or more> EXITCODE.TXT' 'DUMP'
    ! said EATFAIL.TXT || fail "EATMEM.COM could not leave 60 KB free"
    ! said EXITCODE.TXT || fail "the refused start left ERRORLEVEL 1 or more"
    dump=$(dos_file SCREEN.BIN)
    [ -n "$dump" ] || fail "DUMP.COM wrote no SCREEN.BIN"
    rows=$("$reference" rows "$dump") || fail "cannot read SCREEN.BIN"
    ! grep -q -e 'Low memory' -e 'Esc=Quit' <<<"$rows" ||
      fail "the viewer drew with 60 KB free:"$'\n'"$rows"
    echo "with 60 KB free DOS did not start the viewer"
    rm -f "$work"/*.BIN "$work"/*.TXT
    before_viewer=('EATMEM 68' 'if errorlevel 1 echo not eaten> EATFAIL.TXT')
    view_and_compare PgDn Esc
    ! said EATFAIL.TXT || fail "EATMEM.COM could not leave 68 KB free"
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS ($case_name)"
