; Going to a line number typed at the prompt, and the prompt routine the
; find command shares.
; This code is 116 bytes.
;
; goToLine: key handler, entered with jmp; ends in fullRedraw.
; promptField: SI = prompt (CR, text, NUL), DI = FieldBuffer, DL = the
;   field's column on the status row. Teletypes the prompt from
;   (kStatusRow, 0), then runs lineEditor on the field there. Returns AL
;   as lineEditor, SI = the field.
; parseLineNumber: SI = lineNumberField. CF clear with BX = the number
;   (0 to 9999), or CF set for cancel. Only reads the field.

goToLine:
        mov     si, kLineNumberPrompt_address
        mov     di, kLineNumberField
        mov     dl, kLineNumberFieldColumn
        call    promptField
        cmp     al, bytes_kCarriageReturn
        jne     .done
        call    parseLineNumber         ; an empty text cancels too
        jc      .done
        ; Not held in the paging range: entryCount itself shows no line.
        cmp     bx, [kEntryCount]
        ja      .done
        sub     bx, 1                   ; 0 and 1 both give line 0
        adc     bx, 0
        mov     [kTopLine], bx
.done:  jmp     fullRedraw

promptField:
        push    dx
        mov     dx, kStatusRow << 8
        call    setCursor
        ; Teletype keeps each cell's attribute: the status line's kBarAttribute.
.out:   lodsb
        test    al, al
        jz      .edit
        mov     ah, 0x0E
        int     0x10
        jmp     short .out
.edit:  pop     dx
        mov     dh, kStatusRow
        call    setCursor
        mov     si, di
        jmp     lineEditor

; Up to three leading spaces, then one to four digits in positions 0 to 3
; that end at a space, at the end of the text or at the last position.
parseLineNumber:
        xor     bx, bx
        lea     di, [si + 5]            ; just past position 3
        inc     si
.lead:  lodsb
        cmp     al, bytes_kSpace
        jne     .digit
        cmp     si, di
        jne     .lead
.cancel:
        stc
        ret
.more:  cmp     si, di
        je      .accept
        lodsb
        cmp     al, bytes_kSpace
        je      .accept
        test    al, al
        je      .accept
.digit: sub     al, '0'
        cmp     al, 9
        ja      .cancel
        cbw
        xchg    ax, bx
        mov     dx, 10
        mul     dx
        add     bx, ax
        jmp     short .more
.accept:
        ret                             ; CF clear from the compare
