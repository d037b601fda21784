; Runs on without ever calling a service.
bits 16
cpu 8086
org 0x100
spin:   jmp spin
