/* Linker script added to the default one (INSERT) for the gauge modules: drops the unwind
   tables libgcc's helpers carry, which nothing in a module reads. GNU ld syntax only. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame*) }
}
INSERT AFTER .text;
