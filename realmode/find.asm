; Finding a text and jumping to label markers. Both walk the lines in the
; same order (scanDocument) and differ only in the line matcher.
; This code is 316 bytes.
;
; findCommand, continueCommand: key handlers, entered with jmp; end in
;   fullRedraw.
; labelJump: entered with jmp, AL = the label character; ends in fullRedraw.
; startSearch: called; measures and upper-cases searchField, searches from
;   topLine at columnOffset + 1 and moves the view; returns.
; scanDocument: BX = startLine, AX = startColumn, BP = the matcher, DI = what
;   the matcher is given (the label character). CF clear with BX = the line
;   and SI = the column, or CF set for none.
; Matchers (matchLine, findLabelInLine): SI = a position in a line, BX = the
;   line's start, DI as given. CF clear with SI = the address the view is to
;   start at (a text search puts it on the line's start), or CF set. They
;   may change anything but BX and BP.

findCommand:
        mov     si, kStringPrompt_address
        mov     di, kSearchField
        mov     dl, kSearchFieldColumn
        call    promptField
        cmp     al, bytes_kCarriageReturn
        jne     .done
        cmp     byte [kSearchField + 1], 0
        je      .done                   ; an empty text keeps searchLength
        call    startSearch
.done:  jmp     fullRedraw

continueCommand:
        cmp     byte [kSearchField + 1], 0
        je      .done                   ; no stored text
        mov     bx, [kTopLine]
        inc     bx
        xor     ax, ax
        mov     bp, matchLine
        call    moveView
.done:  jmp     fullRedraw

labelJump:
        mov     di, ax
        mov     bp, findLabelInLine
        call    moveViewFromTop
        jmp     fullRedraw

startSearch:
        ; In place, so the prompt shows the text in capitals next time.
        mov     si, kSearchField + 1
        mov     di, si
        mov     cl, [kSearchField]      ; at most maxLength characters
        mov     ch, 0
        jcxz    .measured
.upper: lodsb
        test    al, al
        jz      .measured
        call    upperCase
        stosb
        loop    .upper
.measured:
        sub     di, kSearchField + 1
        mov     [kSearchLength], di
        jz      scanDone                ; nothing to look for
        mov     bp, matchLine
moveViewFromTop:
        mov     bx, [kTopLine]
        mov     ax, [kColumnOffset]
        inc     ax
; Not held in any range: the found line goes to the first text row.
moveView:
        call    scanDocument
        jc      scanDone
        mov     [kTopLine], bx
        mov     [kColumnOffset], si
        ret

; Line startLine from startColumn if it has a byte there, then every line
; after it, then from line 0 on up to startLine again, each from its start;
; lines 0 to entryCount - 2 only.
scanDocument:
        mov     dx, [kEntryCount]
        dec     dx
        dec     dx                      ; the last line
        mov     cx, dx
        inc     cx                      ; lines to look at after the first
        jle     scanNone
        cmp     bx, dx
        jg      .next
        call    tryLine
        jnc     scanDone
.next:  inc     bx
        cmp     bx, dx
        jle     .try
        xor     bx, bx
.try:   xor     ax, ax
        call    tryLine
        jnc     scanDone
        loop    .next
scanNone:
        stc
scanDone:
        ret

; BX = line, AX = column: the matcher from there if the line reaches that
; column before its CR. Keeps BX, CX, DX, DI.
tryLine:
        push    bx
        push    cx
        push    dx
        push    di
        shl     bx, 1
        add     bx, [kLineTableAddress]
        mov     bx, [bx]
        mov     si, bx
        mov     cx, ax
        inc     cx
.reach: lodsb
        cmp     al, bytes_kCarriageReturn
        stc
        je      .out
        loop    .reach
        dec     si
        call    bp
        jc      .out
        sub     si, bx
.out:   pop     di
        pop     dx
        pop     cx
        pop     bx
        ret

; searchLength bytes of searchField, a to z folded on the line's side too,
; from SI on and before the CR.
matchLine:
        mov     dx, [kSearchLength]     ; n, never more than the field holds
        mov     cl, [kSearchField]
        mov     ch, 0
        cmp     dx, cx
        jbe     .length
        mov     dx, cx
.length:
        mov     cx, dx
        jcxz    scanNone
.start: lodsb
        cmp     al, bytes_kCarriageReturn
        je      scanNone
        call    upperCase
        cmp     al, [kSearchField + 1]
        jne     .start
        push    si
        mov     di, kSearchField + 2
        mov     cx, dx
.rest:  dec     cx
        jz      .found                  ; CF clear from the equal compare
        lodsb
        cmp     al, bytes_kCarriageReturn
        je      .none                   ; no later start could end sooner
        call    upperCase
        scasb
        je      .rest
        pop     si                      ; again one byte after the failed start
        jmp     short .start
.none:  pop     si
        stc
        ret
.found: pop     si
        mov     si, bx                  ; the view starts at column 0
        ret

; "~#" and the label character (DI's low byte); "~~" is a literal tilde and
; begins no marker.
findLabelInLine:
        mov     dx, di
.plain: lodsb
        cmp     al, bytes_kCarriageReturn
        je      .none
        cmp     al, bytes_kTilde
        jne     .plain
.tilde: lodsb
        cmp     al, bytes_kCarriageReturn
        je      .none
        cmp     al, bytes_kTilde
        je      .plain
        cmp     al, bytes_kHash
        jne     .plain
        lodsb
        cmp     al, bytes_kCarriageReturn
        je      .none
        cmp     al, dl
        je      .found
        cmp     al, bytes_kTilde
        je      .tilde
        jmp     short .plain
.found: sub     si, 3                   ; back on the marker's tilde
        ret
.none:  stc
        ret

upperCase:
        cmp     al, 'a'
        jb      .keep
        cmp     al, 'z'
        ja      .keep
        sub     al, 0x20
.keep:  ret
