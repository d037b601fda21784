; Screen output (the window, the title and status bars, setPosition on
; either path, writeCell through the BIOS) and the lines and pages drawn
; with it; in direct mode the cells of a bar or a line go into video memory
; by direct.asm. Part of the main region, chunk 1; included by viewer.asm.

; Clears the text window in textAttribute, then the title bar.
clearWindowAndTitle:
        mov ax, 0x0700
        call scrollText
        ; falls into drawTitleBar

drawTitleBar:
        push si
        push bp
        mov si, kTitleBuffer_address
        xor bp, bp                      ; row kTitleRow (0), column 0
        jmp short drawBar

; The status line; the BIOS cursor first goes to (kLastTextRow, 0).
drawStatusLine:
        push si
        push bp
        call cursorToLastTextRow
        mov si, kStatusBuffer_address
        mov bp, kStatusRow << 8
drawBar:                                ; SI = a row of cells, BP = row:0
        cmp byte [kDirectVideo], kSwitchOn
        jne .cell
        call directBar
        jmp short .done
.cell:
        mov dx, bp
        call setPosition
        lodsb
        mov bl, kBarAttribute
        call writeCell
        inc bp
        mov ax, bp
        cmp al, kScreenColumns
        jb .cell
.done:
        pop bp
        pop si
        ret

; BIOS window scroll of the text window: AH = function, AL = line count.
scrollText:
        mov bh, [kTextAttribute]
        mov cx, kFirstTextRow << 8
        mov dx, kLastTextRow << 8 | (kScreenColumns - 1)
        int 0x10
        ret

; setPosition: DH = row, DL = column. Changes AX, BX, DX.
setPosition:
        cmp byte [kDirectVideo], kSwitchOn
        je .direct
        mov ah, 0x02
        xor bh, bh
        int 0x10
        ret
.direct:
        mov al, kScreenColumns
        mul dh
        xor dh, dh
        add ax, dx
        shl ax, 1
        mov [kVideoOffset], ax
        ret

; writeCell through the BIOS: AL = character, BL = attribute. Changes AX,
; BH, CX. In direct mode the rows are drawn by direct.asm instead.
writeCell:
        mov ah, 0x09
        xor bh, bh
        mov cx, 1
        int 0x10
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

; drawPage: lines topLine.. on the text window's rows, as far as they exist.
drawPage:
        mov cx, kFirstTextRow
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
        cmp cx, kLastTextRow + 1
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
        mov cx, kLastTextRow
        jmp short drawDocumentLine
.done:
        ret

; lineUp: one more line at the top (topLine is above 0).
lineUp:
        dec word [kTopLine]
        mov ax, 0x0701
        call scrollText
        mov ax, [kTopLine]
        mov cx, kFirstTextRow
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
        cmp al, bytes_kCarriageReturn
        je .short
        cmp al, bytes_kLineFeed
        je .short
        loop .skip
        jmp short drawLine
.short:
        ret

; drawLine: SI = text position; up to a row of cells on row drawRow.
drawLine:
        cmp byte [kQuitRequested], kFlagClear
        jne .done
        xor bp, bp                      ; column
.cell:
        cmp byte [kDirectVideo], kSwitchOn
        jne .bios
        jmp directLine                  ; the rest of the row, from this cell
.bios:
        mov dx, bp
        mov dh, [kDrawRow]
        call setPosition
        lodsb
        cmp al, bytes_kCarriageReturn
        je .done
        cmp al, bytes_kLineFeed
        je .done
        cmp al, bytes_kTilde
        jne .show
        call interpretMarkup            ; CF: nothing shown; else AL = '~'
        jc .cell
.show:
        cmp byte [kTextHidden], kFlagClear
        jne .used
        mov bl, [kTextAttribute]
        call writeCell
.used:
        inc bp
        cmp bp, kScreenColumns
        jb .cell
.done:
        ret
