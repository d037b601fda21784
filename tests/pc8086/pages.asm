; Shows page 0 when another is shown, as the viewer does, and leaves what
; function 0Fh said: mode and columns in the first cell of page 0, the page
; shown before and after in the exit code (before x 16 + after).
bits 16
cpu 8086
org 0x100

start:
        mov ah, 0x0F                    ; AL = mode, AH = columns, BH = page
        int 0x10
        mov [modeAndColumns], ax
        mov [before], bh
        mov ax, 0x0500                  ; show page 0
        int 0x10
        mov ah, 0x0F
        int 0x10
        mov al, [before]
        mov cl, 4
        shl al, cl
        or al, bh
        mov bx, 0xB800
        mov es, bx
        mov bx, [modeAndColumns]
        mov [es:0], bx                  ; stored into page 0, now shown
        mov ah, 0x4C
        int 0x21

modeAndColumns dw 0
before         db 0
