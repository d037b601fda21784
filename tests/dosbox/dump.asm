; DUMP.COM: writes the active text page as it stands in video memory to
; SCREEN.BIN in the current folder: 4,000 bytes (80 x 25 cells, character
; then attribute), then the cursor's row and column and the video mode
; (3 bytes). The page is
; read at 0B000h in mode 7, else at 0B800h, from the offset of the active
; page that the BIOS keeps at 0040:004Eh.
; Exit code 0, or 1 when the file cannot be made or fully written.

bits 16
cpu 8086
org 0x100

kPageBytes equ 80 * 25 * 2

start:
        cld
        mov ah, 0x0F            ; AL = video mode, BH = active page
        int 0x10
        mov [mode], al
        mov [page], bh
        mov dx, 0xB800
        cmp al, 7
        jne .colour
        mov dx, 0xB000
.colour:
        mov [videoSegment], dx
        mov ah, 0x03            ; DH, DL = the cursor of the active page
        mov bh, [page]
        int 0x10
        mov [cursor], dh
        mov [cursor + 1], dl

        mov ah, 0x3C            ; create SCREEN.BIN
        xor cx, cx
        mov dx, fileName
        int 0x21
        jc failed
        mov bx, ax

        push ds
        xor ax, ax              ; the BIOS data area: offset of the active page
        mov ds, ax
        mov dx, [0x044E]
        mov ds, [cs:videoSegment]
        mov cx, kPageBytes
        mov ah, 0x40
        int 0x21
        pop ds
        jc failed
        cmp ax, kPageBytes
        jne failed

        mov ah, 0x40            ; the cursor and the mode
        mov cx, 3
        mov dx, cursor
        int 0x21
        jc failed
        cmp ax, 3
        jne failed
        mov ah, 0x3E
        int 0x21
        mov ax, 0x4C00
        int 0x21
failed:
        mov ax, 0x4C01
        int 0x21

fileName     db 'SCREEN.BIN', 0
page         db 0
videoSegment dw 0
cursor       db 0, 0             ; row, column
mode         db 0
