/* The C runtime's .init and .fini and the PLT, through which every call
   into the C library goes, placed before .text, so that they share the
   pages of the code a viewing start runs, which the order file puts first
   (cmake/programs.cmake): after .text they would bring a 64 KiB block of
   code no start runs into memory with them. */
SECTIONS {
  .init : { KEEP(*(SORT_NONE(.init))) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
  .plt : { *(.plt) }
} INSERT BEFORE .text;
