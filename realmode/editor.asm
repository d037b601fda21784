; The line editor behind every prompt, with drawField and clearField.
; Screen only through the BIOS (never the OutputLayer), keys from 16h 00h.
; This code is 301 bytes.
;
; lineEditor: SI = a FieldBuffer (its maximum-length byte).
;   Returns AL = 0x0D (Enter) or 0x1B (Esc, the field emptied).
;   While it runs DI points at the position under the cursor (cursorIndex
;   = DI - SI - 1) and BP = fieldStart - SI - 1, so BP+DI is the cursor's
;   row:column and BP+SI+1 is fieldStart.
; drawField:  SI = a FieldBuffer; draws it from the cursor, leaves the
;   cursor there and DX = that cell.
; clearField: SI = a FieldBuffer; NUL in every character position.
; setCursor:  DX = row:column, page 0.
; All keep SI; any other register may change.

lineEditor:
        call    drawField
        lea     di, [si + 1]
        mov     bp, dx
        sub     bp, di
        jmp     short .key

.left:  lea     bx, [si + 1]
        cmp     di, bx
        je      .key
        ; At the end of the text a space before the cursor is dropped.
        cmp     byte [di], 0
        jne     .back
        cmp     byte [di - 1], bytes_kSpace
        jne     .back
        mov     byte [di - 1], 0
.back:  dec     di
        jmp     short .place

.right: call    .fieldEnd
        je      .key
        cmp     byte [di], 0
        jne     .fwd
        mov     byte [di], bytes_kSpace        ; the text grows by a space
.fwd:   inc     di
        jmp     short .place

.ins:   xor     byte [kInsertMode], kSwitchOn
        jmp     short .key

.home:  call    clearField
        lea     di, [si + 1]
        jmp     short .again

.backspace:
        lea     bx, [si + 1]
        cmp     di, bx
        je      .key
        dec     di
.del:   ; Pull the rest, terminator included, one place left.
        call    .fieldEnd
        mov     cx, bx
        sub     cx, di
        push    si
        push    di
        lea     si, [di + 1]
        rep     movsb
        pop     di
        pop     si
.again: call    .redraw
.place: lea     dx, [bp + di]           ; the cursor on cursorIndex's cell
        call    setCursor
.key:   mov     ah, 0x00
        int     0x16
        cmp     al, bytes_kEsc
        je      .esc
        cmp     al, bytes_kCarriageReturn
        je      .ret
        xchg    al, ah                  ; AL = scan code, AH = character
        ; Scan codes before characters: the keypad edits with Num Lock on.
        cmp     al, kScanDel
        je      .del
        cmp     al, kScanLeft
        je      .left
        cmp     al, kScanRight
        je      .right
        cmp     al, kScanIns
        je      .ins
        cmp     al, kScanHome
        je      .home
        cmp     al, kScanEnd
        je      .home
        mov     al, ah
        cmp     al, bytes_kBackspace
        je      .backspace
        call    .fieldEnd
        je      .key                    ; a full field takes no more
        cmp     al, 0x1C
        jb      .key
        test    al, al
        js      .key                    ; 0x80 and up cannot be typed

        cmp     byte [kInsertMode], kSwitchOn
        jne     .store
        ; Insert: the last position's character falls off.
        push    ax
        push    di
        dec     bx                      ; the last character position
        mov     cx, bx
        sub     cx, di
        mov     di, bx
        push    si
        lea     si, [di - 1]
        std
        rep     movsb
        cld
        pop     si
        pop     di
        call    .redraw
        lea     dx, [bp + di]
        call    setCursor
        pop     ax
.store: mov     [di], al
        mov     ah, 0x09
        mov     bx, kFieldEmptyAttribute ; a typed character shows in it
        mov     cx, 1
        int     0x10
        inc     di
        jmp     short .place

.esc:   call    clearField
        mov     al, bytes_kEsc
.ret:   ret

; BX = the position just after the field (the terminator); ZF set when the
; cursor stands there.
.fieldEnd:
        mov     bl, [si]
        mov     bh, 0
        lea     bx, [bx + si + 1]
        cmp     di, bx
        ret

; The whole field again from fieldStart, all of it in kFieldTextAttribute.
.redraw:
        lea     dx, [bp + si + 1]
        call    setCursor
        ; fall through

drawField:
        mov     ah, 0x03
        mov     bh, 0
        int     0x10
        push    dx
        mov     cl, [si]
        mov     ch, 0
        mov     ax, 0x0920
        mov     bl, kFieldEmptyAttribute ; empty cells
        int     0x10
        push    si
        inc     si
        jcxz    .end                    ; CX = maxLength, kept by the BIOS
.char:  lodsb
        test    al, al
        je      .end
        cmp     al, bytes_kCarriageReturn
        je      .end
        call    setCursor
        mov     al, [si - 1]            ; 02h need not keep AL
        push    cx
        mov     ah, 0x09
        mov     bl, kFieldTextAttribute
        mov     cx, 1
        int     0x10
        pop     cx
        inc     dx
        loop    .char
.end:   pop     si
        pop     dx
setCursor:
        mov     ah, 0x02
        mov     bh, 0
        int     0x10
        ret

clearField:
        mov     cl, [si]
        mov     ch, 0
        lea     di, [si + 1]
        xor     al, al
        rep     stosb
        ret
