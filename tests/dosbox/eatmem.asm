; EATMEM.COM: stays resident with all the memory DOS gave it but the number
; of KB its command tail names (decimal), so that the next program finds only
; that much free: "EATMEM 60". Exit code 1: less than that is free; 2: no
; number.

bits 16
cpu 8086
org 0x100

kLeastKept equ 0x10             ; paragraphs: the prefix and this code

start:
        cld
        mov si, 0x81            ; the command tail's text
        mov cl, [0x80]
        xor ch, ch
        xor ax, ax              ; the KB to leave
        xor bx, bx              ; digits read
.digit:
        jcxz .read
        mov dl, [si]
        inc si
        dec cx
        cmp dl, ' '
        je .digit
        sub dl, '0'
        cmp dl, 9
        ja noNumber
        mov dh, 10
        mul dh                  ; AX = AL * 10: at most 255 KB
        add al, dl
        adc ah, 0
        inc bx
        jmp .digit
.read:
        test bx, bx
        jz noNumber
        mov cl, 6               ; KB to paragraphs
        shl ax, cl
        mov dx, [0x02]          ; the segment past our block
        mov bx, cs
        sub dx, bx              ; the block's paragraphs
        sub dx, ax              ; what we keep
        jb tooLittle
        cmp dx, kLeastKept
        jb tooLittle
        mov ax, 0x3100          ; stay resident with DX paragraphs, exit code 0
        int 0x21
tooLittle:
        mov ax, 0x4C01
        int 0x21
noNumber:
        mov ax, 0x4C02
        int 0x21
