/* Added to the linker's own script for setup.exe: the program is built without exceptions
   and links no unwinder, so the unwind tables that the prebuilt runtime and zlib bring are
   dead weight. crtbegin's table stays, since its frame registration names it. */
SECTIONS
{
  /DISCARD/ : { *(EXCLUDE_FILE(*crtbegin.o *crtend.o) .eh_frame*) }
}
INSERT BEFORE .eh_frame;
