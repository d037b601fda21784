; Navigation handlers: the command keys that move the view by a column step,
; a line or a page. Every comparison of topLine, columnOffset and entryCount
; is signed. Part of the main region, chunk 1; included by viewer.asm.

leftCommand:
        mov ax, [kColumnOffset]
        sub ax, kHorizontalStep
        jns storeColumn
        xor ax, ax
        jmp short storeColumn

rightCommand:
        mov ax, [kColumnOffset]
        add ax, kHorizontalStep
        cmp ax, kMaxColumnOffset
        jl storeColumn
        mov ax, kMaxColumnOffset
storeColumn:
        mov [kColumnOffset], ax
        jmp fullRedraw

endCommand:
        mov word [kColumnOffset], 0
        mov ax, [kEntryCount]
        sub ax, kWindowRows + 1
        jmp clampTopLine

pageUpCommand:
        mov ax, [kTopLine]
        test ax, ax
        jz toChecks                     ; at the top nothing is drawn
        sub ax, kWindowRows
        jmp clampTopLine

pageDownCommand:
        mov ax, [kTopLine]
        add ax, kWindowRows
        jmp clampTopLine

downCommand:
        call lineDown
        jmp statusRedraw

upCommand:
        cmp word [kTopLine], 0
        je toChecks
        call lineUp
        jmp statusRedraw
toChecks:
        jmp postDrawChecks
