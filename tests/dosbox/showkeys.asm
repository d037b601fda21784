; SHOWKEYS.COM: reads keys with INT 16h function 00h up to and including
; Esc and shows each one as a cell of row 0, from column 0 on, through
; the BIOS: the key's character as the cell's character, its scan code as
; the cell's attribute. Proves that the keys KEYS.COM stored reach the next
; program whole and in order, and that DUMP.COM finds them on the page.

bits 16
cpu 8086
org 0x100

start:
        cld
        mov ah, 0x0F            ; BH = active page
        int 0x10
        xor dl, dl              ; the column of the next key
nextKey:
        push dx
        mov ah, 0x00            ; AH = scan code, AL = character
        int 0x16
        pop dx
        push ax
        mov ah, 0x02            ; cursor to row 0, column DL
        xor dh, dh
        int 0x10
        pop ax
        push ax
        mov bl, ah              ; attribute = scan code
        mov ah, 0x09
        mov cx, 1
        int 0x10
        pop ax
        inc dl
        cmp ax, 0x011B          ; Esc
        jne nextKey
        mov ax, 0x4C00
        int 0x21
