; tildeshow real-mode viewer: the code that a document image runs on DOS.
;
; Assemble:  nasm -f bin -I <folder of layout.inc> -I realmode/ realmode/viewer.asm
;
; The output covers the image from 0x0100 up to textBase (0x1768). Code lies
; only in the code regions; every other byte is emitted as 0 and filled in by
; the writer. Where each region begins and ends (labels, for the size check):
;
;   entry code     0x0100 .. 0x010D   used: entryCode .. entryCodeEnd
;   main, chunk 1  0x02EC .. 0x0967   used: mainChunk1 .. mainChunk1End
;   scrollDirection byte at 0x0968
;   main, chunk 2  0x0969 .. 0x0D9F   used: mainChunk2 .. mainChunk2End
;   insertMode byte at 0x0DA0
;   main, chunk 3  0x0DA1 .. 0x0F4F   used: mainChunk3 .. mainChunk3End
;   run a command  0x1674 .. 0x1767   used: commandCode .. commandCodeEnd
;
; Bytes used in a region = its End label minus its start label; free = the
; region's size minus that. padTo (below) fills up to the next fixed place;
; the build's region check names the bytes over when code runs past it.
;
; This file is the main loop: start-up, the continuations, the key loop with
; its CommandTable, quitting, and the actions of a stopped drawing. The rest
; is in modules it includes, each where its bytes go:
;
;   chunk 1   navigation.asm (the movement commands), screen.asm (output,
;             lines and pages), markup.asm, then autoscroll.asm
;   chunk 2   editor.asm (the line editor), find.asm (find, labels),
;             direct.asm (the rows of direct video)
;   chunk 3   goto.asm (go to line), write.asm (write the text), then this
;             file's checkScreen (start-up's and a command's screen check)
;             and keyGiven (the scan codes some key gives)
;   command   command.asm (run a command)
;
; Conventions: tiny model (CS = DS = ES = SS), direction flag clear. The
; continuations restartView, fullRedraw, statusRedraw and postDrawChecks are
; entered with jmp and reset the stack pointer. A markup command that stops
; the drawing does not return through the callers: it resets the stack
; pointer and jumps to its action, which ends in a continuation.

        bits 16
        cpu 8086
        org 0x100

%include "layout.inc"

; padTo ADDRESS: zeros up to ADDRESS. Code that has run past ADDRESS is left
; where it is (the file comes out longer) and the build's region check, which
; finds each pad by its labels in the symbol map, names the bytes over.
%assign padToCount 0
%macro padTo 1
  padTo_%[padToCount]_at:
  padTo_%[padToCount]_target equ (%1)
  %assign padToCount padToCount + 1
  times ((%1) - ($ - $$ + kImageBase) > 0) * ((%1) - ($ - $$ + kImageBase)) db 0
%endmacro

; Working data of our own, at the bottom of the stack area, where neither the
; stack nor a command that is run can reach it: the markup cycle guard (8
; remembered triples of tilde position, topLine and columnOffset, where the
; next one goes, how many since the last key read with a way out) and the
; auto-scroll pace.
kGuardEntries   equ kStackArea_address
kGuardRemembered equ 8
kGuardNext      equ kGuardEntries + 6 * kGuardRemembered   ; byte offset of the next slot
kGuardCount     equ kGuardNext + 2
kGuardLimit     equ 1024
kTickMask       equ kGuardCount + 2

;------------------------------------------------------------------------------
; Entry: stack in stackArea, start up, and should control ever come back,
; end with return code 0.
entryCode:
        mov sp, kStackTop
        call startUp
        mov ax, 0x4C00
        int 0x21
entryCodeEnd:
        padTo kViewerCode_address

;==============================================================================
; Main region, chunk 1.
mainChunk1:

; Start-up: the screen checked (checkScreen, in chunk 3), then line 0.
startUp:
        cld
        call checkScreen
        xor ax, ax
        mov [kTopLine], ax
        jmp short restartView

; goHome: column 0, line 0, then restartView.
goHome:
        xor ax, ax
        mov [kColumnOffset], ax
        mov [kTopLine], ax
        ; falls into restartView

; restartView: the start-colour rule, then a full redraw.
restartView:
        cmp byte [kTextBase], bytes_kTilde
        jne fullRedraw
        mov si, kTextBase + 1
        call readColourCode
        jmp short fullRedraw

; Stores AX as topLine, brought into 0 .. the last full page, and redraws.
clampTopLine:
        mov dx, [kEntryCount]
        cmp dx, kWindowRows
        jle .zero
        test ax, ax
        js .zero
        sub dx, kWindowRows + 1         ; last full page
        cmp ax, dx
        jle .store
        xchg ax, dx
        jmp short .store
.zero:
        xor ax, ax
.store:
        mov [kTopLine], ax
        ; falls into fullRedraw

; fullRedraw: clear the window, the title bar, the page, then statusRedraw.
fullRedraw:
        mov sp, kStackTop
        call clearWindowAndTitle
        call drawPage
        ; falls into statusRedraw

; statusRedraw: the Row and Col fields, the status line, then the checks.
statusRedraw:
        mov sp, kStackTop
        mov ax, [kTopLine]
        inc ax
        mov di, kStatusBuffer_address + kRowFieldLast
        mov cx, kRowFieldDigits
        call putDigits
        mov ax, [kColumnOffset]
        inc ax
        mov di, kStatusBuffer_address + kColFieldLast
        mov cl, kColFieldDigits
        call putDigits
        call drawStatusLine
        ; falls into postDrawChecks

; postDrawChecks: what the markup asked for, else the key loop.
postDrawChecks:
        mov sp, kStackTop
        cmp byte [kQuitRequested], kFlagClear
        jne quitViewer
        mov al, [kPendingLabel]
        test al, al
        jz .noLabel
        xor ah, ah
        mov [kPendingLabel], ah
        mov [kScrollRequest], ah        ; a label wins over an auto-scroll request
        jmp labelJump
.noLabel:
        mov al, [kScrollRequest]
        cmp al, kScrollRequestForward
        je autoForward
        cmp al, kScrollRequestBackward
        je autoBackward
        cmp al, kScrollRequestToTop
        jne keyLoop
        mov byte [kScrollRequest], kNoScrollRequest
        jmp goHome

keyLoop:
        call readCommand                ; AL = command, AH = label character
        call forgetGuard
        cmp al, kCommandUp
        je .filter                      ; Up keeps text hidden
        mov byte [kTextHidden], kFlagClear
.filter:
        cmp byte [kKeysRestricted], kFlagClear
        je .run
        cmp al, kCommandLabelJump
        je .run
        cmp al, kCommandQuit
        jne keyLoop
.run:
        mov bl, al
        xor bh, bh
        shl bx, 1
        mov al, ah
        jmp [commandTable + bx]

commandTable:
        dw labelJump, leftCommand, rightCommand, goHome
        dw endCommand, quitViewer, pageUpCommand, pageDownCommand
        dw downCommand, upCommand, writeDocument, findCommand
        dw continueCommand, goToLine, autoForward, autoBackward

; readCommand: waits for a command key; returns AL = the command number and,
; for a label jump, AH = the label character.
readCommand:
        xor ah, ah
        int 0x16
        cmp al, 's'
        je .toggle
        cmp al, 'S'
        jne .lookUp
.toggle:
        ; Nothing is redrawn: the next cell takes the other path.
        xor byte [kDirectVideo], kSwitchOn
        jmp short readCommand
.lookUp:
        mov al, ah
        cmp al, kScanEsc
        jne .table
        ; Esc quits when no key reaches the quit command: no key gives its
        ; entry's scan code, or an earlier entry, searched first, takes it.
        mov al, [kKeyTable_address + kCommandQuit - 1]
        call keyGiven
        jnc .quit
        mov di, kKeyTable_address
        mov cx, kCommandQuit - 1
        repne scasb
        mov al, ah
        jne .table
.quit:
        mov al, kCommandQuit
        ret
.table:
        mov di, kKeyTable_address
        mov cx, kKeyTable_size
        repne scasb
        jne .functionKey
        xchg ax, di
        sub ax, kKeyTable_address       ; index + 1
        ret
.functionKey:
        cmp al, kScanF1
        jb readCommand
        cmp al, kScanF10
        ja readCommand
        sub al, kScanF1 - '1'           ; F1..F9 give "1".."9"
        cmp al, '9'
        jbe .label
        mov al, '0'                     ; F10
.label:
        mov ah, al
        xor al, al
        ret

; A key has been read where the user has a way out (the key loop, "~/W",
; an auto-scroll key check): the markup may act afresh. Keeps AX.
forgetGuard:
        push ax
        mov di, kGuardEntries
        mov cx, (kTickMask - kGuardEntries) / 2
        xor ax, ax
        rep stosw
        pop ax
        ret

; quitViewer: blank the status row, cursor to (kLastTextRow, 0), end.
quitViewer:
        mov ax, 0x0700
        mov bh, kQuitAttribute
        mov cx, kStatusRow << 8
        mov dx, kStatusRow << 8 | (kScreenColumns - 1)
        int 0x10
        call cursorToLastTextRow
        mov ax, 0x4C00
        int 0x21

cursorToLastTextRow:
        mov ah, 0x02
        xor bh, bh
        mov dx, kLastTextRow << 8
        int 0x10
        ret

%include "navigation.asm"
%include "screen.asm"
%include "markup.asm"

; Actions of a stopped drawing, entered with jmp and the stack reset.
scrollUpAction:
        cmp word [kTopLine], 0
        jle .redraw                     ; at line 0 no lineUp
        call lineUp
.redraw:
        jmp fullRedraw

scrollDownAction:
        call lineDown
        jmp fullRedraw

runAction:                              ; SI = just after the X
        mov sp, kStackTop
        call runCommand
        jmp goHome

searchAction:
        mov sp, kStackTop
        inc word [kTopLine]
        cmp byte [kSearchField + 1], 0
        je .redraw                      ; an empty text starts no search
        call startSearch
.redraw:
        jmp fullRedraw

%include "autoscroll.asm"

mainChunk1End:
        padTo kScrollDirection
        db 0                            ; scrollDirection

;==============================================================================
; Main region, chunk 2.
mainChunk2:

%include "editor.asm"
%include "find.asm"
%include "direct.asm"

mainChunk2End:
        padTo kInsertMode
        db 0                            ; insertMode

;==============================================================================
; Main region, chunk 3.
mainChunk3:

%include "goto.asm"
%include "write.asm"

; checkScreen, at start-up and after a command: an 80-column text mode gives
; the video segment and status port, and page 0 is shown; any other mode
; gets the message and the program ends (return code 0), drawing nothing.
; Changes AX, BX, CX, DX.
%if (kMonoVideoSegment & 0xFF) | (kColourVideoSegment & 0xFF) | ((kMonoStatusPort ^ kColourStatusPort) & 0xFF00) | (kModeText80Grey ^ kModeText80Colour) - 1 | kModeText80Grey & 1
  %error "checkScreen takes the segments' and ports' other byte alike, and modes 2 and 3 as one"
%endif
checkScreen:
        mov ah, 0x0F
        int 0x10                        ; AL = mode, BH = the page shown
        mov cx, kMonoVideoSegment
        mov dx, kMonoStatusPort
        cmp al, kModeText80Mono
        je .accepted
        mov ch, kColourVideoSegment >> 8
        mov dl, kColourStatusPort & 0xFF
        and al, ~1                      ; 2 and 3 alike
        cmp al, kModeText80Grey
        je .accepted
        mov dx, kVideoModeMessage_address
        mov ah, 0x09
        int 0x21
        int 0x20
.accepted:
        mov [kVideoSegment], cx
        mov [kStatusPort], dx
        test bh, bh
        jz .shown
        mov ax, 0x0500                  ; show page 0, where every call draws
        int 0x10
.shown:
        ret

; keyGiven: CF set when some key gives the scan code AL in every front end
; (the layout include's bits). Keeps AX; changes BX, CX.
keyGiven:
        cmp al, kGivenScanCodeBytes * 8
        jae .done                       ; CF clear
        mov bx, ax
        mov cl, 3
        shr bl, cl
        xor bh, bh
        mov bl, [givenScanCodes + bx]
        mov cl, al
        and cl, 7
        shr bl, cl
        shr bl, 1
.done:
        ret
givenScanCodes:
        db kGivenScanCodeBits

mainChunk3End:
        padTo kDataArea_address

;==============================================================================
; The data area: filled in by the writer.
        padTo kCommandCode_address

; Running a command.
commandCode:
%include "command.asm"
commandCodeEnd:
        padTo kTextBase
