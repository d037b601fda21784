; Direct video: the cells of a bar or of a line stored straight into video
; memory, each inside a retrace. Part of the main region, chunk 2; included
; by viewer.asm.
;
; The store of each cell follows the direct write's algorithm (wait for the
; display to draw, interrupts off, wait for a retrace, one 16-bit store,
; interrupts on), and so does its offset, formed for every cell; but the
; work between two stores must fit in a scan line (304 clocks on a 4.77 MHz
; 8088), so that every cell takes the next horizontal retrace: the offset
; is the last one plus 2 (STOSW's own step), the segment stays in ES and
; the port in DX while a row draws, the attribute and textHidden are read
; once for a row (and again after markup), and no call is made per cell.
; From the read that finds the retrace to the end of the store there are 36
; clocks, and the wait reads every 42: the store ends at most 78 clocks into
; the retrace, which lasts 90.

; retraceStore: stores BX (attribute high, character low) at ES:DI inside
; a retrace and steps DI on by 2. DX = the status port; changes AL, CX.
%macro retraceStore 0
        mov cx, kDisplayWaitReads       ; each wait gives up after its reads
%%drawing:
        in al, dx
        test al, kStatusRetraceBit
        loopnz %%drawing
        cli
        mov cx, kRetraceWaitReads
%%retrace:
        in al, dx
        test al, kStatusRetraceBit
        loopz %%retrace
        xchg ax, bx
        stosw
        sti
        xchg ax, bx
%endmacro

; directBar: SI = a row of cells, BP = row:0; the row in the bar attribute.
; videoOffset is left at the last cell, as setPosition would leave it.
directBar:
        mov dx, bp
        call setPosition                ; the row's first offset, in full
        xchg ax, di
        mov bh, kBarAttribute
        mov dx, [kStatusPort]
        mov es, [kVideoSegment]
        mov bp, kScreenColumns
.cell:
        lodsb
        mov bl, al
        retraceStore
        dec bp
        jnz .cell
        dec di
        dec di
        mov [kVideoOffset], di
        push ds
        pop es
        ret

; directLine: drawLine's row from the cell at SI, column BP, on; returns as
; drawLine does. videoOffset is left at the cell last set, as setPosition
; would leave it: the end of the line's, the tilde's, or the last column's.
directLine:
        mov dx, bp
        mov dh, [kDrawRow]
        call setPosition                ; this cell's offset, in full
        call .load
.cell:
        lodsb
        cmp al, bytes_kCarriageReturn
        je .end
        cmp al, bytes_kLineFeed
        je .end
        cmp al, bytes_kTilde
        je .markup
.show:
        test ah, ah                     ; textHidden
        jnz .hidden
        mov bl, al
        retraceStore
.used:
        inc bp
        cmp bp, kScreenColumns
        jb .cell
        dec di
        dec di
.end:
        mov [kVideoOffset], di
        push ds
        pop es
        ret
.hidden:                                ; the cell is used, nothing stored
        inc di
        inc di
        jmp short .used
.markup:
        call .end
        call interpretMarkup            ; CF: nothing shown; else AL = '~'
        jnc .tilde
        jmp drawLine.cell               ; its position set again
.tilde:
        call .load
        jmp short .show

; What a row draws with: DI = videoOffset, BH = textAttribute, AH =
; textHidden, DX = statusPort, ES = videoSegment.
.load:
        mov di, [kVideoOffset]
        mov bh, [kTextAttribute]
        mov ah, [kTextHidden]
        mov dx, [kStatusPort]
        mov es, [kVideoSegment]
        ret
