; Puts the cursor on page 1: the viewer draws on page 0 only, and the 8086
; machine serves no other.
bits 16
cpu 8086
org 0x100

start:
        mov ah, 0x02
        mov bh, 1
        xor dx, dx
        int 0x10
        mov ax, 0x4C00
        int 0x21
