; Markup, with the colour codes and the cycle guard. Part of the main region,
; chunk 1; included by viewer.asm.
;
; interpretMarkup: SI = just after the tilde. Returns SI after the sequence
; and CF set when nothing is shown, or CF clear and AL = '~' when a tilde is
; shown. A command that stops the drawing does not return. Keeps BP.

interpretMarkup:
        lea bx, [si - 1]                ; the tilde's position, for the cycle guard
        lodsb
        cmp al, bytes_kTilde
        je .ret                         ; CF clear: a tilde is shown
        cmp al, bytes_kOpenBrace
        je .backNothing
        cmp al, bytes_kHash
        je .label
        cmp al, bytes_kSlash
        je markupCommand
        dec si
        call readColourCode
        jc .ret
        mov al, [si]
        call hexDigit                   ; a lone digit drops the tilde
        jc .ret
        mov al, bytes_kTilde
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
        cmp al, bytes_kOpenBrace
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
        mov byte [kScrollRequest], kScrollRequestToTop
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
        cmp byte [si], bytes_kOpenBrace              ; the command text is not drawn either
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
        cmp al, bytes_kEsc
        jne .nothing
        jmp quitViewer

.title:
        mov di, kTitleBuffer_address
        mov cx, kTitleBuffer_size
        mov dx, drawTitleBar
        jmp short .bar
.status:
        mov di, kStatusBuffer_address
        mov cx, kHelpAreaCells
        mov dx, drawStatusLine
.bar:
        push di
        push cx
        mov al, bytes_kSpace
        rep stosb
        pop cx
        pop di
        lodsb
        cmp al, bytes_kOpenBrace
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
        cmp al, bytes_kCloseBrace
        je .r
        cmp al, bytes_kCarriageReturn
.r:
        ret

; The markup commands that only set a flag: letter, value, field.
flagCommands:
        db 'O', kFlagSet
        dw kTextHidden
        db 'N', kFlagClear
        dw kTextHidden
        db 'Q', kFlagSet
        dw kQuitRequested
        db 'S', kScrollRequestForward
        dw kScrollRequest
        db 'B', kScrollRequestBackward
        dw kScrollRequest
        db 'P', kKeysRestrictedSet
        dw kKeysRestricted
        db 'R', kFlagClear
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
