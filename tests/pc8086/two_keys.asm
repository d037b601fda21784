; Waits for two keys, then ends.
bits 16
cpu 8086
org 0x100
        mov ah, 0x00
        int 0x16
        mov ah, 0x00
        int 0x16
        int 0x20
