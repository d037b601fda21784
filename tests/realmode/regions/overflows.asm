; The same program with its first main chunk 5 bytes too long (1650 + 15
; bytes where 1660 fit).
%define EXTRA 15
%include "fits.asm"
