; Stores a cell into each adapter's memory at once, wherever the beam is.
bits 16
cpu 8086
org 0x100
        mov ax, 0xB000
        mov es, ax
        mov word [es:0], 0x0741
        mov ax, 0xB800
        mov es, ax
        mov word [es:0], 0x0742
        int 0x20
