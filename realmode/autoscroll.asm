; Auto-scroll runs: Ins and Del set the pace, the space bar pauses, any other
; key stops the run. Part of the main region, chunk 1; included by viewer.asm,
; last before the scrollDirection byte.

autoForward:
        xor al, al
        jmp short autoScroll
autoBackward:
        mov al, 1
autoScroll:
        mov [kScrollDirection], al
        mov word [kTickMask], 0xFFF8
.check:
        call forgetGuard                ; any key would stop the run here
        mov ah, 0x01
        int 0x16
        jz .wait
        cmp ah, kScanIns
        je .faster
        cmp ah, kScanDel
        je .slower
        cmp al, bytes_kSpace
        jne .stop
        xor ah, ah
        int 0x16
.paused:
        mov ah, 0x01
        int 0x16
        jz .paused
        cmp al, bytes_kSpace
        jne .stop
        xor ah, ah
        int 0x16
        jmp short .wait
.faster:
        xor ah, ah
        int 0x16
        mov ax, [kTickMask]
        cmp ax, 0xFFFF
        je .check
        sar ax, 1                       ; half the step
        jmp short .pace
.slower:
        xor ah, ah
        int 0x16
        mov ax, [kTickMask]
        cmp ax, 0xFF00
        je .check
        shl ax, 1                       ; twice the step
.pace:
        mov [kTickMask], ax
        jmp short .check
.stop:
        mov byte [kScrollRequest], kNoScrollRequest    ; the key stays for the main loop
        jmp statusRedraw

.wait:
        xor ah, ah
        int 0x1A
        mov bx, cx
        mov si, dx
        and si, [kTickMask]
.tick:
        xor ah, ah
        int 0x1A
        cmp cx, bx
        jne .step
        and dx, [kTickMask]
        cmp dx, si
        je .tick
.step:
        cmp byte [kScrollDirection], 0
        jne .backward
        call lineDown
        mov al, [kScrollRequest]
        cmp al, kScrollRequestForward
        jmp short .after
.backward:
        cmp word [kTopLine], 0
        je .end
        call lineUp
        mov al, [kScrollRequest]
        cmp al, kScrollRequestBackward
.after:
        je .check
        test al, al
        jz .check
.end:
        jmp statusRedraw
