; Asks for an interrupt no PC of ours serves.
bits 16
cpu 8086
org 0x100
        mov ah, 0x09
        mov dx, line
        int 0x21
        int 0x33
        int 0x20
line    db "before$"
