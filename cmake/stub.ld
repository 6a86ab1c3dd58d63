/* The stub's layout: code and read-only data in one section, the zero-filled data, the
   imports. Every section of the file is padded to 512 bytes, so there are no others: the
   read-only data joins the code (it needs no protection of its own), and the default
   script's constructor lists are left out, as the stub has no constructors. */
OUTPUT_FORMAT(pei-i386)
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + (__section_alignment__ < 0x1000 ? . : __section_alignment__) :
  {
    *(.text)
    *(SORT(.text$*))
    *(.rdata)
    *(SORT(.rdata$*))
  }
  /* The builder adds a section header of its own after the last one, so the headers must
     have room for a fourth. ld sizes them for every output section it lays out, including
     one that holds nothing and is then left out of the file, as this one is: with it the
     headers take 1024 bytes of the file instead of 512. */
  .header_room BLOCK(__section_alignment__) : { . = ALIGN(4); }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss)
    *(COMMON)
  }
  /DISCARD/ :
  {
    *(.debug$S)
    *(.debug$T)
    *(.debug$F)
    *(.drectve)
    *(.note.GNU-stack)
    *(.gnu.lto_*)
  }
  .idata BLOCK(__section_alignment__) :
  {
    /* The import directory and its terminating entry, then the lookup and address tables
       and the names, in the order the loader expects. */
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    KEEP (SORT(*)(.idata$4))
    KEEP (SORT(*)(.idata$5))
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
  }
}
