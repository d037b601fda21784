; A memory operand with base, index and displacement, MUL, a shift by CL
; and a conditional jump not taken and one taken, for the clock model's
; check.
bits 16
cpu 8086
org 0x100
        mov bx, 0x200
        mov si, 2
        mov byte [bx+si+4], 7
        mov al, 5
        mul byte [bx+si+4]
        mov cl, 3
        shl ax, cl
        cmp ax, 280
        jne skip
        je done
skip:   nop
done:   int 0x20
