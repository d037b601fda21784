; FRAMES.COM: stays resident and, every time a program asks the BIOS for a
; key (INT 16h function 00h or 10h), appends the screen as it stands to
; C:\FRAMES.BIN before the key is read: one record of DUMP.COM's form each
; (4,000 bytes of the active page, the cursor's row and column, the video
; mode). Function 01h (is a key waiting?) and the rest pass straight on.
; Started once, before the program watched; it empties FRAMES.BIN first.
; This is a test tool: the program watched installs no handler of its own.

bits 16
cpu 8086
org 0x100

kPageBytes equ 80 * 25 * 2

start:
        jmp install

oldVector    dd 0
savedSP      dw 0
savedSS      dw 0
busy         db 0
cursor       db 0, 0             ; row, column, then the mode: one record's tail
recordMode   db 0
fileName     db 'C:\FRAMES.BIN', 0

; The INT 16h handler.
handler:
        cmp ah, 0x00
        je .frame
        cmp ah, 0x10
        je .frame
.chain:
        jmp far [cs:oldVector]
.frame:
        cmp byte [cs:busy], 0
        jne .chain
        mov byte [cs:busy], 1
        cli                     ; onto a stack of our own: the caller's may be small
        mov [cs:savedSS], ss
        mov [cs:savedSP], sp
        push cs
        pop ss
        mov sp, stackTop
        sti
        push ax
        push bx
        push cx
        push dx
        push si
        push di
        push bp
        push ds
        push es
        push cs
        pop ds
        cld
        call writeFrame
        pop es
        pop ds
        pop bp
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        cli
        mov ss, [cs:savedSS]
        mov sp, [cs:savedSP]
        sti
        mov byte [cs:busy], 0
        jmp far [cs:oldVector]

; Appends one record to FRAMES.BIN; a file that cannot be opened is passed over.
writeFrame:
        mov ah, 0x0F            ; AL = mode, BH = active page
        int 0x10
        mov [recordMode], al
        mov ah, 0x03            ; DH, DL = the cursor
        int 0x10
        mov [cursor], dh
        mov [cursor + 1], dl
        mov ax, 0x3D01          ; open for writing
        mov dx, fileName
        int 0x21
        jc .end
        mov bx, ax
        mov ax, 0x4202          ; to the end of the file
        xor cx, cx
        xor dx, dx
        int 0x21
        mov si, 0xB800
        cmp byte [recordMode], 7
        jne .colour
        mov si, 0xB000
.colour:
        push ds
        xor ax, ax              ; the BIOS data area: offset of the active page
        mov ds, ax
        mov dx, [0x044E]
        mov ds, si
        mov cx, kPageBytes
        mov ah, 0x40
        int 0x21
        pop ds
        mov cx, 3
        mov dx, cursor
        mov ah, 0x40
        int 0x21
        mov ah, 0x3E
        int 0x21
.end:
        ret

        align 2
stack   times 256 db 0
stackTop:
residentEnd:

install:
        mov ah, 0x3C            ; an empty FRAMES.BIN
        xor cx, cx
        mov dx, fileName
        int 0x21
        jc .failed
        mov bx, ax
        mov ah, 0x3E
        int 0x21
        mov ax, 0x3516          ; ES:BX = the INT 16h vector
        int 0x21
        mov [oldVector], bx
        mov [oldVector + 2], es
        mov ax, 0x2516          ; INT 16h = DS:handler
        mov dx, handler
        int 0x21
        mov dx, (residentEnd - $$ + 0x100 + 15) / 16
        mov ax, 0x3100          ; stay resident, exit code 0
        int 0x21
.failed:
        mov ax, 0x4C01
        int 0x21
