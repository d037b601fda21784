; MEMFREE.COM: appends to MEMFREE.BIN, in the current folder, the size of
; the memory block DOS gave this program, in paragraphs (a 16-bit word): a
; .COM program is given the largest free block, so this is the most a
; program started now could have. Run at the prompt, and again where a
; book's contents would start a part (a file without the MZ signature is
; loaded as a .COM whatever its name), the two words say what the contents
; and the command interpreter between them take.
; Exit code 0, or 1 when the file cannot be opened or written.

bits 16
cpu 8086
org 0x100

start:
        mov ax, [0x02]          ; the segment past our block
        mov bx, cs
        sub ax, bx
        mov [paragraphs], ax

        mov ax, 0x3D01          ; open MEMFREE.BIN for writing
        mov dx, fileName
        int 0x21
        jnc .opened
        mov ah, 0x3C            ; or make it
        xor cx, cx
        int 0x21
        jc failed
.opened:
        mov bx, ax
        mov ax, 0x4202          ; to its end
        xor cx, cx
        xor dx, dx
        int 0x21
        jc failed
        mov ah, 0x40
        mov cx, 2
        mov dx, paragraphs
        int 0x21
        jc failed
        cmp ax, 2
        jne failed
        mov ah, 0x3E
        int 0x21
        mov ax, 0x4C00
        int 0x21
failed:
        mov ax, 0x4C01
        int 0x21

fileName   db 'MEMFREE.BIN', 0
paragraphs dw 0
