; Reads the colour status port until vertical sync shows, then ends.
bits 16
cpu 8086
org 0x100
        mov dx, 0x3DA
poll:   in al, dx
        test al, 8
        jz poll
        int 0x20
