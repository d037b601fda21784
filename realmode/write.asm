; writeDocument: the whole text as stored, to the file or printer device
; named at the prompt. Key handler, entered with jmp; every way out redraws
; the page. Nothing is reported.
; This code is 63 bytes.

writeDocument:
        call    clearWindowAndTitle
        mov     dx, kWriteMessageRow << 8 ; through the BIOS in both modes
        call    setCursor
        mov     dx, kWriteMessage_address
        mov     ah, 0x09
        int     0x21                    ; leaves the cursor after "ENTER: "
        mov     si, kFileNameField
        call    lineEditor
        cmp     al, bytes_kCarriageReturn
        jne     .done
        ; The name goes to DOS as typed, up to its NUL.
        mov     dx, kFileNameField + 1
        xor     cx, cx
        mov     ah, 0x3C
        int     0x21
        jnc     .write
        mov     ax, 0x3D02
        int     0x21
        jc      .done
.write: xchg    bx, ax
        mov     cx, [kTextLength]
        mov     dx, kTextBase
        mov     ah, 0x40
        int     0x21
        mov     ah, 0x3E
        int     0x21
.done:  jmp     fullRedraw
