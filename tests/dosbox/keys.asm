; KEYS.COM: puts keys into the BIOS keyboard buffer for the program run
; after it. The command tail lists the keys as hexadecimal words, scan
; code high and character low (as INT 16h function 00h returns them),
; separated by spaces: "KEYS 3B00 011B" types F1, then Esc.
; "KEYS /W 2D78 011B" types each key only when a program waits for one: it
; stays resident and, each time INT 16h function 00h or 10h is called with
; the buffer empty, stores its next key there first (a program that drops
; the keys typed ahead before it waits still gets them, one a wait).
; Exit code 0: all keys stored (or kept); 1: the buffer was full, or more
; keys than /W keeps; 2: a word that is not hexadecimal.

bits 16
cpu 8086
org 0x100

kKeptKeys equ 64

start:
        jmp main

oldVector dd 0
keptCount dw 0                  ; bytes of keys kept
keptNext  dw 0                  ; the next key's byte offset
kept      times kKeptKeys dw 0

; The INT 16h handler of /W.
handler:
        cmp ah, 0x00
        je .wait
        cmp ah, 0x10
        je .wait
.chain:
        jmp far [cs:oldVector]
.wait:
        push ax
        push bx
        push cx
        push ds
        mov ax, 0x40            ; the BIOS data area: buffer head and tail
        mov ds, ax
        mov ax, [0x1A]
        cmp ax, [0x1C]
        jne .done               ; a key is waiting: nothing to add
        mov bx, [cs:keptNext]
        cmp bx, [cs:keptCount]
        jae .done
        mov cx, [cs:kept + bx]
        add word [cs:keptNext], 2
        mov ah, 0x05            ; CH scan code, CL character
        pushf
        call far [cs:oldVector]
.done:
        pop ds
        pop cx
        pop bx
        pop ax
        jmp short .chain
residentEnd:

main:
        cld
        mov si, 0x81            ; the command tail's text
        mov cl, [0x80]
        xor ch, ch
        mov di, si
        add di, cx              ; one past the last character
        call skipSpaces
        mov byte [drip], 0
        mov ax, si
        inc ax
        cmp ax, di
        jae nextWord
        cmp word [si], '/W'
        jne nextWord
        mov byte [drip], 1
        inc si
        inc si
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
        cmp byte [drip], 0
        jne keep
        mov cx, bx
        mov ah, 0x05            ; store a keystroke: CH scan code, CL character
        int 0x16
        test al, al
        jnz full
        jmp nextWord
keep:
        mov ax, [keptCount]
        cmp ax, 2 * kKeptKeys
        jae full
        xchg ax, bx
        mov [kept + bx], ax
        add word [keptCount], 2
        jmp nextWord
done:
        cmp byte [drip], 0
        jne install
        mov ax, 0x4C00
        int 0x21
install:
        mov ax, 0x3516          ; ES:BX = the INT 16h vector
        int 0x21
        mov [oldVector], bx
        mov [oldVector + 2], es
        mov ax, 0x2516          ; INT 16h = DS:handler
        mov dx, handler
        int 0x21
        mov dx, (residentEnd - $$ + 0x100 + 15) / 16
        mov ax, 0x3100          ; stay resident, exit code 0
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

drip        db 0
fullMessage db 'KEYS: the keyboard buffer is full', 13, 10, '$'
badMessage  db 'KEYS: keys are hexadecimal words, scan code and character', 13, 10, '$'
