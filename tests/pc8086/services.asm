; Calls each service the 8086 machine serves once, and leaves what it
; got where a test can see it: on the screen, in a file, in the exit code.
bits 16
cpu 8086
org 0x100

start:
        mov ax, 0xB800
        mov es, ax
        mov word [es:0], 0x1E41         ; 'A' in yellow on blue, stored directly
        mov ax, 0x0701                  ; BIOS: scroll the screen down a line
        mov bh, 0x07
        xor cx, cx
        mov dx, 0x184F
        int 0x10
        mov ax, [es:160]                ; the cell the BIOS moved to row 1 ...
        mov [es:320], ax                ; ... copied to row 2 by the program
        mov ah, 0x00                    ; wait for a key
        int 0x16
        mov ah, 0x70
        mov [es:480], ax                ; its character on row 3
        mov ah, 0x01                    ; nothing waits now: ZF set
        int 0x16
        mov al, '0'
        jz .noKey
        mov al, '1'
.noKey: mov ah, 0x07
        mov [es:482], ax
        mov dx, 0x3DA                   ; the status port, read until vertical sync
.sync:  in al, dx
        test al, 8
        jz .sync
        add al, '0'
        mov [es:484], ax
        mov ah, 0x00                    ; the clock's low word, in hex digits
        int 0x1A
        mov [es:486], dx

        mov ah, 0x3C                    ; DOS: create, write, close
        xor cx, cx
        mov dx, fileName
        int 0x21
        jc .noFile
        mov bx, ax
        mov ah, 0x40
        mov cx, fileTextEnd - fileText
        mov dx, fileText
        int 0x21
        mov ah, 0x3E
        int 0x21
.noFile:
        mov [block + 4], cs             ; run a program, keeping the stack
        mov [block + 8], cs
        mov [block + 12], cs
        mov [savedSp], sp
        mov [savedSs], ss
        push cs
        pop es
        mov bx, block
        mov dx, program
        mov ax, 0x4B00
        int 0x21
        mov ss, [cs:savedSs]
        mov sp, [cs:savedSp]
        push cs
        pop ds
        mov ah, 0x09
        mov dx, message
        int 0x21
        mov ax, 0x4C2A
        int 0x21

fileName        db "OUT.TXT", 0
fileText        db "written", 13, 10
fileTextEnd:
program         db "C:\PROG.COM", 0
tail            db 5, " /X Y", 13
message         db "done$"
block           dw 0, tail, 0, 0x5C, 0, 0x6C, 0
savedSp         dw 0
savedSs         dw 0
