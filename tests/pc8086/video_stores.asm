; Stores a cell into the colour adapter's memory at once, wherever the
; beam is, then another after the retrace wait of the direct write.
bits 16
cpu 8086
org 0x100
        mov ax, 0xB800
        mov es, ax
        mov word [es:0], 0x1E41         ; clock ~40: the beam draws line 0
        mov dx, 0x3DA
drawing: in al, dx
        test al, 1
        jnz drawing
        cli
retrace: in al, dx
        test al, 1
        jz retrace
        mov word [es:2], 0x1E42
        sti
        int 0x20
