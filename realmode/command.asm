; runCommand: hands "/C <text>" from "~/X{text}" to the COMSPEC interpreter.
; Lives in its own code region (244 bytes); this code is 208 bytes.
; In:  SI = text position just after the X.  Out: nothing (caller goes home);
; Esc at the continue message quits instead of returning.
; Clobbers AX, BX, CX, DX, SI, DI, BP and flags; DS = ES = SS = CS on return.

runCommand:
        ; Give back everything past the LineTable: the interpreter needs room.
        mov     bx, [kTextLength]
        mov     ax, [kEntryCount]
        shl     ax, 1
        add     bx, ax
        add     bx, kTextBase + 15      ; may carry past 64 KB: rcr keeps it
        rcr     bx, 1
        mov     cl, 3
        shr     bx, cl
        mov     ah, 0x4A                ; ES = our segment = the PSP
        int     0x21

        mov     di, kCommandTail + 1
        mov     ax, '/C'
        stosw
        mov     al, bytes_kSpace
        stosb
        lodsb
        cmp     al, bytes_kOpenBrace
        jne     .done                   ; nothing to run, nothing shown

        ; Only "}" and CR end the text; anything else is copied as it is.
        mov     cx, 123
.copy:  lodsb
        cmp     al, bytes_kCloseBrace
        je      .copied
        cmp     al, bytes_kCarriageReturn
        je      .copied
        stosb
        loop    .copy
.copied:
        mov     ax, di
        sub     ax, kCommandTail + 1
        mov     [kCommandTail], al
        mov     al, bytes_kCarriageReturn
        stosb

        ; The whole screen blank in kCommandScreenAttribute, the cursor top
        ; left, both through the BIOS so the output starts there in either
        ; output mode.
        mov     ax, 0x0700
        mov     bh, kCommandScreenAttribute
        xor     cx, cx
        mov     dx, (kScreenRows - 1) << 8 | (kScreenColumns - 1)
        int     0x10
        mov     ah, 0x02
        xor     bx, bx
        xor     dx, dx
        int     0x10

        mov     ax, cs
        mov     [kExecCommandTailSegmentAt], ax
        mov     [kExecFirstFcbSegmentAt], ax
        mov     [kExecSecondFcbSegmentAt], ax

        ; Kept whether or not an interpreter is found.
        mov     [kSavedStackSegment], ss
        mov     [kSavedStackPointer], sp

        ; The first "=" in the environment's first 255 bytes with COMSPEC in
        ; the seven bytes before it; one allowance for the whole search.
        mov     es, [0x2C]
        xor     di, di
        mov     cx, 255
.scan:  mov     al, '='
        repne   scasb
        jne     .run                    ; none in reach: nothing is started
        cmp     di, 8
        jb      .scan
        push    cx
        push    di
        sub     di, 8
        mov     si, .comspec
        mov     cx, 7
        repe    cmpsb
        pop     di
        pop     cx
        jne     .scan

        mov     dx, di                  ; the path, where it stands
        push    es
        push    cs
        pop     es
        pop     ds
        mov     bx, kExecParameterBlock_address
        mov     ax, 0x4B00
        int     0x21
        ; Everything but CS:IP may be lost: the stack first, through CS.
        cli
        mov     ss, [cs:kSavedStackSegment]
        mov     sp, [cs:kSavedStackPointer]
        sti
.run:   push    cs
        pop     ds
        push    cs
        pop     es
        cld

        mov     dx, kContinueMessage_address
        mov     ah, 0x09
        int     0x21
        mov     ah, 0x00
        int     0x16
        ; The command may have left another mode or page; Esc at the
        ; message is the way out of a document that meets its command again
        ; on every pass.
        push    ax
        call    checkScreen
        pop     ax
        cmp     ah, kScanEsc
        jne     .done
        jmp     quitViewer
.done:  ret

.comspec: db    'COMSPEC'
