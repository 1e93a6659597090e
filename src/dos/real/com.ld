/* Memory map of a .COM program in two segments: the code in the program's
   own segment, everything else in a data segment that starts inside the file
   where the code ends. The compiler's near pointers are 32-bit offsets; code
   offsets count in CS, data offsets in DS = ES = SS, both below 64 KiB.

   code segment (CS, the PSP segment):
     0000h  program segment prefix (DOS)
     0100h  code (.text), the entry point first, and the few words the
            interrupt handlers and the execute call keep reachable through CS
   data segment (DS = SS = ES = CS + __data_paragraph):
     0010h  constants (.rodata), then the initialised data (.init_array, .data);
            these come from the file, right after the code
            zeroed data (.bss: static buffers, the heap arena), cleared by crt0
            stack, __stack_reserve bytes below __stack_top
            transient buffers (section .transient: the contents scan's and the
            log's), which DOS gets back while a command started by the
            program runs (__resident_paragraphs), since neither holds anything
            then
            __program_end: everything past it goes back to DOS (INT 21h 4Ah),
            so that a command the program starts gets it

   Data begins at offset 10h, not 0, so that no object has the address of a
   null pointer. The linked ELF keeps the symbols for tools/memmap.py; the
   file is the ELF's loadable bytes in load-address order (objcopy). */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Room for 33 walk levels at their measured frame plus a reserve for the
   deepest call chain outside the walk and for interrupt handlers; memmap.py
   fails the build when this falls short of that figure. A small helper
   program on the same startup code sets its own with --defsym, given
   before this script. */
__stack_reserve = DEFINED(__stack_reserve) ? __stack_reserve : 10240;
__data_base = 0x10;

SECTIONS {
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
        __text_end = .;
    }
    __data_load = ALIGN(__text_end, 16);
    __data_paragraph = (__data_load - __data_base) >> 4;

    .rodata __data_base : AT(__data_load) {
        *(.rodata .rodata.*)
        __rodata_end = .;
    }
    .data : AT(__data_load + (ADDR(.data) - __data_base)) {
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
        *(.data .data.*)
        __data_end = .;
    }
    __file_end = __data_load + (__data_end - __data_base);
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    __stack_bottom = __bss_end;
    __stack_top = __stack_bottom + __stack_reserve;
    .transient ALIGN(__stack_top, 16) (NOLOAD) : {
        __transient_start = .;
        *(.transient .transient.*)
        __transient_end = .;
    }
    __program_end = __transient_end;
    __program_paragraphs = __data_paragraph + ((__program_end + 15) >> 4);
    __resident_paragraphs = __data_paragraph + ((__transient_start + 15) >> 4);

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gnu.warning*) *(.fini_array*) *(.dtors*) }
}

ASSERT(__text_end <= 0xFFFC, "the code does not fit its 64 KiB segment")
ASSERT(__program_end <= 0xFFFC, "constants, data, stack and buffers do not fit their 64 KiB segment")
ASSERT((__transient_start & 15) == 0, "the transient buffers must begin a paragraph")
