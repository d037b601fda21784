; A viewer-shaped program for the region check: code in each chunk, named
; by the table below, zeros everywhere else. EXTRA bytes more in the first
; chunk of the main region make it run over.
;
;   entry code     0x0100 .. 0x010D   used: entryStart .. entryEnd
;   main, chunk 1  0x02EC .. 0x0967   used: chunk1Start .. chunk1End
;   main, chunk 2  0x0969 .. 0x0D9F   used: chunk2Start .. chunk2End
;   main, chunk 3  0x0DA1 .. 0x0F4F   used: chunk3Start .. chunk3End
;   run a command  0x1674 .. 0x1767   used: commandStart .. commandEnd
bits 16
cpu 8086
org 0x100
%include "layout.inc"
%ifndef EXTRA
%define EXTRA 0
%endif
; Zeros up to an address; code that ran past it stays where it is.
%macro padTo 1
        times ((%1) - ($ - $$ + kImageBase) > 0) * ((%1) - ($ - $$ + kImageBase)) db 0
%endmacro

entryStart:
        mov sp, kStackTop
        int 0x20
entryEnd:
        padTo kViewerCode_address
chunk1Start:
        times 1650 + EXTRA nop
chunk1End:
        padTo kScrollDirection
        db 0
chunk2Start:
        times 7 nop
chunk2End:
        padTo kInsertMode
        db 0
chunk3Start:
        ret
chunk3End:
        padTo kDataArea_address
        padTo kCommandCode_address
commandStart:
        times 244 nop
commandEnd:
        padTo kTextBase
