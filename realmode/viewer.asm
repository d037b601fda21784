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

kWindowRows     equ 23
kBarAttribute   equ 0x70
kQuitAttribute  equ 0x17
kStatusTextCells    equ 63                  ; help text of the status line
kHorizontalStep equ 20
kMaxColumnOffset equ 1020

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

; Start-up: choose the video segment and port, refuse other modes.
startUp:
        cld
        mov ah, 0x0F
        int 0x10
        cmp al, 7
        je .accepted                    ; mode 7 keeps 0xB000 and 0x03BA
        mov word [kVideoSegment], 0xB800
        mov word [kStatusPort], 0x03DA
        cmp al, 2
        je .accepted
        cmp al, 3
        je .accepted
        mov dx, kVideoModeMessage_address
        mov ah, 0x09
        int 0x21
        int 0x20
.accepted:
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
        cmp byte [kTextBase], '~'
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
        mov di, kStatusBuffer_address + 70
        mov cx, 4
        call putDigits
        mov ax, [kColumnOffset]
        inc ax
        mov di, kStatusBuffer_address + 78
        mov cl, 3
        call putDigits
        call drawStatusLine
        ; falls into postDrawChecks

; postDrawChecks: what the markup asked for, else the key loop.
postDrawChecks:
        mov sp, kStackTop
        cmp byte [kQuitRequested], 0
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
        cmp al, 1
        je autoForward
        cmp al, 0xFF
        je autoBackward
        cmp al, 0xFE
        jne keyLoop
        mov byte [kScrollRequest], 0
        jmp goHome

keyLoop:
        call readCommand                ; AL = command, AH = label character
        call forgetGuard
        cmp al, 9
        je .filter                      ; Up keeps text hidden
        mov byte [kTextHidden], 0
.filter:
        cmp byte [kKeysRestricted], 0
        je .run
        cmp al, 0
        je .run
        cmp al, 5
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

; readCommand: waits for a command key; returns AL = command 0..15 and, for
; command 0, AH = the label character.
readCommand:
        xor ah, ah
        int 0x16
        cmp al, 's'
        je .toggle
        cmp al, 'S'
        jne .lookUp
.toggle:
        xor byte [kDirectVideo], 1      ; nothing redrawn; the next cell takes the other path
        jmp short readCommand
.lookUp:
        mov al, ah
        cmp al, 0x01
        jne .table
        ; Esc quits when no key reaches command 5: its entry is 0 or an
        ; earlier entry, searched first, takes its scan code.
        mov al, [kKeyTable_address + 4]
        test al, al
        jz .quit
        mov di, kKeyTable_address
        mov cx, 4
        repne scasb
        mov al, ah
        jne .table
.quit:
        mov al, 5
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
        cmp al, 0x3B
        jb readCommand
        cmp al, 0x44
        ja readCommand
        sub al, 0x0A                    ; F1..F9 give "1".."9"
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

; quitViewer: blank row 24, cursor to (23, 0), end.
quitViewer:
        mov ax, 0x0700
        mov bh, kQuitAttribute
        mov cx, 0x1800
        mov dx, 0x184F
        int 0x10
        call cursorToRow23
        mov ax, 0x4C00
        int 0x21

cursorToRow23:
        mov ah, 0x02
        xor bh, bh
        mov dx, 0x1700
        int 0x10
        ret

;------------------------------------------------------------------------------
; Navigation handlers. Every comparison of topLine, columnOffset and
; entryCount is signed.

leftCommand:
        mov ax, [kColumnOffset]
        sub ax, kHorizontalStep
        jns storeColumn
        xor ax, ax
        jmp short storeColumn

rightCommand:
        mov ax, [kColumnOffset]
        add ax, kHorizontalStep
        cmp ax, kMaxColumnOffset
        jl storeColumn
        mov ax, kMaxColumnOffset
storeColumn:
        mov [kColumnOffset], ax
        jmp fullRedraw

endCommand:
        mov word [kColumnOffset], 0
        mov ax, [kEntryCount]
        sub ax, kWindowRows + 1
        jmp clampTopLine

pageUpCommand:
        mov ax, [kTopLine]
        test ax, ax
        jz toChecks                     ; at the top nothing is drawn
        sub ax, kWindowRows
        jmp clampTopLine

pageDownCommand:
        mov ax, [kTopLine]
        add ax, kWindowRows
        jmp clampTopLine

downCommand:
        call lineDown
        jmp statusRedraw

upCommand:
        cmp word [kTopLine], 0
        je toChecks
        call lineUp
        jmp statusRedraw
toChecks:
        jmp postDrawChecks

;------------------------------------------------------------------------------
; Screen output.

; Clears rows 1-23 in textAttribute, then the title bar.
clearWindowAndTitle:
        mov ax, 0x0700
        call scrollText
        ; falls into drawTitleBar

drawTitleBar:
        push si
        push bp
        mov si, kTitleBuffer_address
        xor bp, bp
        jmp short drawBar

; The status line; the BIOS cursor first goes to (23, 0).
drawStatusLine:
        push si
        push bp
        call cursorToRow23
        mov si, kStatusBuffer_address
        mov bp, 0x1800
drawBar:                                ; SI = 80 cells, BP = row:0
        mov dx, bp
        call setPosition
        lodsb
        mov bl, kBarAttribute
        call writeCell
        inc bp
        mov ax, bp
        cmp al, 80
        jb drawBar
        pop bp
        pop si
        ret

; BIOS window scroll of rows 1-23: AH = function, AL = line count.
scrollText:
        mov bh, [kTextAttribute]
        mov cx, 0x0100
        mov dx, 0x174F
        int 0x10
        ret

; setPosition: DH = row, DL = column. Changes AX, BX, DX.
setPosition:
        cmp byte [kDirectVideo], 1
        je .direct
        mov ah, 0x02
        xor bh, bh
        int 0x10
        ret
.direct:
        mov al, 80
        mul dh
        xor dh, dh
        add ax, dx
        shl ax, 1
        mov [kVideoOffset], ax
        ret

; writeCell: AL = character, BL = attribute. Changes AX, BX, CX, DX, DI.
writeCell:
        cmp byte [kDirectVideo], 1
        je .direct
        mov ah, 0x09
        xor bh, bh
        mov cx, 1
        int 0x10
        ret
.direct:
        mov ah, bl
        xchg ax, bx                     ; BX = the cell
        mov dx, [kStatusPort]
.drawing:
        in al, dx
        test al, 1
        jnz .drawing
        cli
.retrace:
        in al, dx
        test al, 1
        jz .retrace
        mov di, [kVideoOffset]
        push es
        mov es, [kVideoSegment]
        mov [es:di], bx
        pop es
        sti
        ret

; Writes AX as CX decimal digits ending at DI.
putDigits:
        mov bx, 10
.digit:
        xor dx, dx
        div bx
        add dl, '0'
        mov [di], dl
        dec di
        loop .digit
        ret

; drawPage: lines topLine.. on rows 1-23, as far as they exist.
drawPage:
        mov cx, 1
.row:
        mov ax, [kTopLine]
        add ax, cx                      ; line + 1
        cmp ax, [kEntryCount]
        jge .done
        dec ax
        push cx
        call drawDocumentLine
        pop cx
        inc cx
        cmp cx, kWindowRows + 1
        jb .row
.done:
        ret

; lineDown: one more line at the bottom unless at the last full page.
lineDown:
        mov ax, [kEntryCount]
        cmp ax, kWindowRows
        jle .done
        sub ax, kWindowRows + 1
        cmp [kTopLine], ax
        jge .done
        inc word [kTopLine]
        mov ax, 0x0601
        call scrollText
        mov ax, [kTopLine]
        add ax, kWindowRows - 1
        mov cx, kWindowRows
        jmp short drawDocumentLine
.done:
        ret

; lineUp: one more line at the top (topLine is above 0).
lineUp:
        dec word [kTopLine]
        mov ax, 0x0701
        call scrollText
        mov ax, [kTopLine]
        mov cx, 1
        jmp short drawDocumentLine

; drawDocumentLine: AX = line, CX = row. Skips columnOffset raw bytes.
drawDocumentLine:
        mov [kDrawRow], cx
        shl ax, 1
        add ax, [kLineTableAddress]
        xchg ax, bx
        mov si, [bx]
        mov cx, [kColumnOffset]
        test cx, cx
        jle drawLine
.skip:
        lodsb
        cmp al, 0x0D
        je .short
        cmp al, 0x0A
        je .short
        loop .skip
        jmp short drawLine
.short:
        ret

; drawLine: SI = text position; up to 80 cells on row drawRow.
drawLine:
        cmp byte [kQuitRequested], 0
        jne .done
        xor bp, bp                      ; column
.cell:
        mov dx, bp
        mov dh, [kDrawRow]
        call setPosition
        lodsb
        cmp al, 0x0D
        je .done
        cmp al, 0x0A
        je .done
        cmp al, '~'
        jne .show
        call interpretMarkup            ; CF: nothing shown; else AL = '~'
        jc .cell
.show:
        cmp byte [kTextHidden], 0
        jne .used
        mov bl, [kTextAttribute]
        call writeCell
.used:
        inc bp
        cmp bp, 80
        jb .cell
.done:
        ret

;------------------------------------------------------------------------------
; Markup. interpretMarkup: SI = just after the tilde. Returns SI after the
; sequence and CF set when nothing is shown, or CF clear and AL = '~' when a
; tilde is shown. A command that stops the drawing does not return.
; Keeps BP.
interpretMarkup:
        lea bx, [si - 1]                ; the tilde's position, for the cycle guard
        lodsb
        cmp al, '~'
        je .ret                         ; CF clear: a tilde is shown
        cmp al, '{'
        je .backNothing
        cmp al, '#'
        je .label
        cmp al, '/'
        je markupCommand
        dec si
        call readColourCode
        jc .ret
        mov al, [si]
        call hexDigit                   ; a lone digit drops the tilde
        jc .ret
        mov al, '~'
.ret:
        ret
.label:
        inc si                          ; the label character
        stc
        ret
.backNothing:
        dec si
        stc
        ret

markupCommand:
        lodsb
        cmp al, 'U'
        je .scrollUp
        cmp al, 'D'
        je .scrollDown
        cmp al, 'T'
        je .home
        cmp al, 'X'
        je .run
        cmp al, '{'
        je .search
        cmp al, 'W'
        je .wait
        cmp al, 'H'
        je .title
        cmp al, 'F'
        je .status
        cmp al, 'Z'
        je .goTop
        cmp al, '0'
        jb .flags
        cmp al, '9'
        jbe .labelRequest
.flags:
        mov di, flagCommands
        mov cx, flagCommandCount
.flag:
        cmp al, [di]
        jne .nextFlag
        mov al, [di + 1]
        mov bx, [di + 2]
        mov [bx], al
        jmp short .nothing
.nextFlag:
        add di, 4
        loop .flag                      ; any other letter: ignored
.nothing:                               ; the sequence shows nothing
        stc
        ret

.labelRequest:
        call admit
        jc .nothing
        mov [kPendingLabel], al
        jmp short .nothing

.goTop:
        call admit
        jc .nothing
        mov byte [kScrollRequest], 0xFE
        jmp short .nothing

.scrollUp:
        mov dx, scrollUpAction
        jmp short .immediate
.scrollDown:
        mov dx, scrollDownAction
        jmp short .immediate
.home:
        mov dx, goHome
.immediate:
        push dx
        call admit
        pop dx
        jc .nothing
        mov sp, kStackTop
        jmp dx

.run:
        call admit
        jnc runAction
        cmp byte [si], '{'              ; the command text is not drawn either
        jne .nothing
        inc si
        call skipBraces
        jmp short .nothing

.search:
        call admit
        jnc .storeSearch
        call skipBraces
        jmp short .nothing
.storeSearch:
        mov di, kSearchField
        mov cl, [di]                    ; the field's maximum length
        xor ch, ch
        inc di
        jcxz .searchEnd
.searchChar:
        lodsb
        call isBraceEnd
        je .searchEnd
        stosb
        loop .searchChar
.searchEnd:
        ; The first NUL ends the text (one goes just after what was read);
        ; from there to the terminator the field holds NUL.
        xor al, al
        stosb
        mov di, kSearchField + 1
        mov cl, [kSearchField]
        inc cx
        repne scasb
        dec di
        inc cx
        rep stosb
        jmp searchAction

.wait:
        mov ah, 0x01                    ; keys typed ahead are lost
        int 0x16
        jz .waitKey
        xor ah, ah
        int 0x16
        jmp short .wait
.waitKey:
        xor ah, ah
        int 0x16
        call forgetGuard                ; Esc would have quit here
        cmp al, 0x1B
        jne .nothing
        jmp quitViewer

.title:
        mov di, kTitleBuffer_address
        mov cx, kTitleBuffer_size
        mov dx, drawTitleBar
        jmp short .bar
.status:
        mov di, kStatusBuffer_address
        mov cx, kStatusTextCells
        mov dx, drawStatusLine
.bar:
        push di
        push cx
        mov al, ' '
        rep stosb
        pop cx
        pop di
        lodsb
        cmp al, '{'
        jne .nothing
.barChar:
        lodsb
        call isBraceEnd
        je .barDone
        jcxz .barChar                   ; beyond the limit: dropped
        stosb
        dec cx
        jmp short .barChar
.barDone:
        call dx
        stc
        ret

; Consumes up to and including the first "}" or CR.
skipBraces:
        lodsb
        call isBraceEnd
        jne skipBraces
        ret

; ZF set when AL ends a braced text.
isBraceEnd:
        cmp al, '}'
        je .r
        cmp al, 0x0D
.r:
        ret

; The markup commands that only set a flag: letter, value, field.
flagCommands:
        db 'O', 0xFF
        dw kTextHidden
        db 'N', 0
        dw kTextHidden
        db 'Q', 0xFF
        dw kQuitRequested
        db 'S', 1
        dw kScrollRequest
        db 'B', 0xFF
        dw kScrollRequest
        db 'P', 1
        dw kKeysRestricted
        db 'R', 0
        dw kKeysRestricted
flagCommandCount equ ($ - flagCommands) / 4

; readColourCode: SI = two characters. When both are hexadecimal digits,
; textAttribute takes their value, SI steps past them and CF is set.
readColourCode:
        mov al, [si]
        call hexDigit
        jnc .r
        mov ah, al
        mov al, [si + 1]
        call hexDigit
        jnc .r
        mov cl, 4
        shl ah, cl
        or al, ah
        mov [kTextAttribute], al
        inc si
        inc si
        stc
.r:
        ret

; hexDigit: AL = character. CF set and AL = its value when it is 0-9, A-F
; or a-f; CF clear otherwise. Keeps AH.
hexDigit:
        cmp al, 'a'
        jb .upper
        sub al, 'a' - 'A'
.upper:
        sub al, '0'
        cmp al, 10
        jb .r
        sub al, 'A' - '0'
        cmp al, 6
        jnb .r
        add al, 10
        stc
.r:
        ret

; The cycle guard. BX = tilde position. CF set: refused (the command then
; acts as an unrecognised one); else remembered. Keeps AX, SI, BP.
admit:
        cmp word [kGuardCount], kGuardLimit
        jae .refuse
        push ax
        mov ax, [kTopLine]
        mov dx, [kColumnOffset]
        mov di, kGuardEntries
        mov cx, kGuardRemembered
.compare:
        cmp [di], bx
        jne .next
        cmp [di + 2], ax
        jne .next
        cmp [di + 4], dx
        je .refusePop
.next:
        add di, 6
        loop .compare
        mov di, [kGuardNext]
        mov [kGuardEntries + di], bx
        mov [kGuardEntries + di + 2], ax
        mov [kGuardEntries + di + 4], dx
        add di, 6
        cmp di, 6 * kGuardRemembered
        jb .keep
        xor di, di
.keep:
        mov [kGuardNext], di
        inc word [kGuardCount]
        pop ax
        clc
        ret
.refusePop:
        pop ax
.refuse:
        stc
        ret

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

;------------------------------------------------------------------------------
; Auto-scroll runs.
autoForward:
        xor al, al
        jmp short autoScroll
autoBackward:
        mov al, 1
autoScroll:
        mov [kScrollDirection], al
        mov word [kTickMask], 0xFFF8
.check:
        call forgetGuard                ; any key would stop the run here
        mov ah, 0x01
        int 0x16
        jz .wait
        cmp ah, 0x52
        je .faster
        cmp ah, 0x53
        je .slower
        cmp al, ' '
        jne .stop
        xor ah, ah
        int 0x16
.paused:
        mov ah, 0x01
        int 0x16
        jz .paused
        cmp al, ' '
        jne .stop
        xor ah, ah
        int 0x16
        jmp short .wait
.faster:
        xor ah, ah
        int 0x16
        mov ax, [kTickMask]
        cmp ax, 0xFFFF
        je .check
        sar ax, 1                       ; half the step
        jmp short .pace
.slower:
        xor ah, ah
        int 0x16
        mov ax, [kTickMask]
        cmp ax, 0xFF00
        je .check
        shl ax, 1                       ; twice the step
.pace:
        mov [kTickMask], ax
        jmp short .check
.stop:
        mov byte [kScrollRequest], 0    ; the key stays for the main loop
        jmp statusRedraw

.wait:
        xor ah, ah
        int 0x1A
        mov bx, cx
        mov si, dx
        and si, [kTickMask]
.tick:
        xor ah, ah
        int 0x1A
        cmp cx, bx
        jne .step
        and dx, [kTickMask]
        cmp dx, si
        je .tick
.step:
        cmp byte [kScrollDirection], 0
        jne .backward
        call lineDown
        mov al, [kScrollRequest]
        cmp al, 1
        jmp short .after
.backward:
        cmp word [kTopLine], 0
        je .end
        call lineUp
        mov al, [kScrollRequest]
        cmp al, 0xFF
.after:
        je .check
        test al, al
        jz .check
.end:
        jmp statusRedraw

mainChunk1End:
        padTo kScrollDirection
        db 0                            ; scrollDirection

;==============================================================================
; Main region, chunk 2.
mainChunk2:

%include "editor.asm"
%include "find.asm"

mainChunk2End:
        padTo kInsertMode
        db 0                            ; insertMode

;==============================================================================
; Main region, chunk 3.
mainChunk3:

%include "goto.asm"
%include "write.asm"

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
