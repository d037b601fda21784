; REP STOSW over four words, for the clock model's check.
bits 16
cpu 8086
org 0x100
        mov di, 0x300
        mov cx, 4
        rep stosw
        int 0x20
