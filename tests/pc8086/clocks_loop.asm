; A LOOP taken twice and then not, for the clock model's check.
bits 16
cpu 8086
org 0x100
        mov cx, 3
again:  loop again
        int 0x20
