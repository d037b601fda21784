; Straight-line code, for the clock model's check: the queue fills and
; empties, a word goes to memory.
bits 16
cpu 8086
org 0x100
        mov ax, 0x1234
        add ax, bx
        mov [0x200], ax
        int 0x20
