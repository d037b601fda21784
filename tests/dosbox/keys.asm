; KEYS.COM: puts keys into the BIOS keyboard buffer for the program run
; after it. The command tail lists the keys as hexadecimal words, scan
; code high and character low (as INT 16h function 00h returns them),
; separated by spaces: "KEYS 3B00 011B" types F1, then Esc.
; Exit code 0: all keys stored; 1: the buffer was full; 2: a word that is
; not hexadecimal.

bits 16
cpu 8086
org 0x100

start:
        cld
        mov si, 0x81            ; the command tail's text
        mov cl, [0x80]
        xor ch, ch
        mov di, si
        add di, cx              ; one past the last character
nextWord:
        call skipSpaces
        cmp si, di
        jae done
        xor bx, bx              ; the word being read
        xor dx, dx              ; its digits
digit:
        cmp si, di
        jae storeWord
        mov al, [si]
        cmp al, ' '
        je storeWord
        cmp al, 9
        je storeWord
        call hexValue
        jc badWord
        mov cl, 4
        shl bx, cl
        or bl, al
        inc si
        inc dx
        cmp dx, 4
        ja badWord
        jmp digit
storeWord:
        test dx, dx
        jz badWord
        mov cx, bx
        mov ah, 0x05            ; store a keystroke: CH scan code, CL character
        int 0x16
        test al, al
        jnz full
        jmp nextWord
done:
        mov ax, 0x4C00
        int 0x21
full:
        mov dx, fullMessage
        mov bl, 1
        jmp fail
badWord:
        mov dx, badMessage
        mov bl, 2
fail:
        mov ah, 0x09
        int 0x21
        mov al, bl
        mov ah, 0x4C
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
        or al, 0x20             ; either case of a letter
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

fullMessage db 'KEYS: the keyboard buffer is full', 13, 10, '$'
badMessage  db 'KEYS: keys are hexadecimal words, scan code and character', 13, 10, '$'
