; SETVIDEO.COM: leaves the screen as a program run before the viewer, or a
; command the document runs, may leave it. The command tail lists steps,
; each a letter and hexadecimal digits, taken in order: "M7" sets video mode
; 7 (BIOS video function 00h), "P1" shows display page 1 (function 05h):
; "SETVIDEO M3 P1". With no steps it changes nothing, and its exit code is
; the page shown (function 0Fh's BH), for "IF ERRORLEVEL 1" to read.
; Exit code 2: a step it does not know.

bits 16
cpu 8086
org 0x100

start:
        cld
        mov si, 0x81            ; the command tail's text
        mov bl, [0x80]
        xor bh, bh
        lea di, [si + bx]       ; one past its last character
        xor bp, bp              ; steps taken
nextStep:
        call skipSpaces
        cmp si, di
        jae done
        lodsb
        or al, 0x20             ; either case
        mov ah, al              ; the step's letter
        xor dx, dx              ; its value
        xor bx, bx              ; its digits
digit:
        cmp si, di
        jae step
        mov al, [si]
        cmp al, ' '
        je step
        call hexValue
        jc bad
        mov cl, 4
        shl dx, cl
        or dl, al
        inc si
        inc bx
        jmp digit
step:
        test bx, bx
        jz bad
        cmp dx, 0xFF
        ja bad
        inc bp
        mov al, dl
        cmp ah, 'm'
        je .mode
        cmp ah, 'p'
        jne bad
        mov ah, 0x05            ; AL = the page to show
        jmp short .call
.mode:
        mov ah, 0x00            ; AL = the mode
.call:
        push si
        push di
        push bp
        int 0x10
        pop bp
        pop di
        pop si
        jmp nextStep
done:
        xor al, al
        test bp, bp
        jnz exit
        mov ah, 0x0F            ; BH = the page shown
        int 0x10
        mov al, bh
exit:
        mov ah, 0x4C
        int 0x21
bad:
        mov dx, badMessage
        mov ah, 0x09
        int 0x21
        mov ax, 0x4C02
        int 0x21

; Advances SI over spaces and tabs, not past DI.
skipSpaces:
        cmp si, di
        jae .end
        cmp byte [si], ' '
        je .skip
        cmp byte [si], 9
        jne .end
.skip:
        inc si
        jmp skipSpaces
.end:
        ret

; AL = an ASCII character; gives its value 0-15 in AL, or carry set.
hexValue:
        cmp al, '0'
        jb .not
        cmp al, '9'
        jbe .decimal
        or al, 0x20
        cmp al, 'a'
        jb .not
        cmp al, 'f'
        ja .not
        sub al, 'a' - 10
        clc
        ret
.decimal:
        sub al, '0'
        clc
        ret
.not:
        stc
        ret

badMessage db 'SETVIDEO: steps are M or P and hexadecimal digits: M7 P1', 13, 10, '$'
