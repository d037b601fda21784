; Sets an interrupt vector, which an image must never do.
bits 16
cpu 8086
org 0x100
        xor ax, ax
        mov es, ax
        mov word [es:0x21 * 4], 0x1234
        int 0x20
