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
            zeroed data (.bss: static buffers), cleared by crt0
            stack, __stack_reserve bytes below __stack_top
            __resident_paragraphs: what the program keeps while a command it
            starts runs ends here
            the start-up part (.start_text in the code segment, its constants,
            data and zeroed data in the data segment): the code and texts that
            serve only before the search begins (the switch parser and its
            heap, the settings step, the parameter log, the usage screen, the
            detailed help, the self-test). The file holds it right after the
            data; crt0 moves it up here. DOS gets it back with the transient
            buffers before the first command, and it is never used again
            transient buffers (section .transient: the contents scan's and the
            log's), which DOS gets back while a command started by the
            program runs, since neither holds anything then
            __program_end: everything past it goes back to DOS (INT 21h 4Ah),
            so that a command the program starts gets it

   Data begins at offset 10h, not 0, so that no object has the address of a
   null pointer. The linked ELF keeps the symbols for tools/memmap.py; the
   file is the ELF's loadable bytes in load-address order (objcopy).

   This script goes through the C preprocessor first: the build defines
   START_OBJECTS(f) as f(pattern) for each object of the start-up part
   (cmake/koz-com/CMakeLists.txt). Their code must be reached only from the
   start of the run. A small helper program on the same startup code has
   none of them. */
#ifndef START_OBJECTS
#error "the build names the start-up objects"
#endif
#define START_FILE(o) o
#define START_FILES START_OBJECTS(START_FILE)
#define START_CODE(o) o(.text .text.*)
#define START_DATA(o) o(.rodata .rodata.* .data .data.*)
#define START_ZEROED(o) o(.bss .bss.*)
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack: KOZ.COM's link gives ld, before this script, the fragment
   tools/stackbudget.py writes from the call graph (the worst call path, the
   interrupt handlers and a margin), and memmap.py fails the build when the
   reserve falls short of that figure. A small helper program on the same
   startup code sets its own with --defsym; the figure below is for a link
   that gives neither. */
__stack_reserve = DEFINED(__stack_reserve) ? __stack_reserve : 10240;
__data_base = 0x10;

SECTIONS {
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        EXCLUDE_FILE(START_FILES) *(.text .text.*)
        __text_end = .;
    }
    __data_load = ALIGN(__text_end, 16);
    __data_paragraph = (__data_load - __data_base) >> 4;

    .rodata __data_base : AT(__data_load) {
        EXCLUDE_FILE(START_FILES) *(.rodata .rodata.*)
        __rodata_end = .;
    }
    .data : AT(__data_load + (ADDR(.data) - __data_base)) {
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
        EXCLUDE_FILE(START_FILES) *(.data .data.*)
        __data_end = .;
    }
    __file_end = __data_load + (__data_end - __data_base);
    .bss (NOLOAD) : {
        __bss_start = .;
        EXCLUDE_FILE(START_FILES) *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    __stack_bottom = __bss_end;
    __stack_top = __stack_bottom + __stack_reserve;
    __resident_end = ALIGN(__stack_top, 16);

    /* The start-up part: loaded at __start_load (a code segment offset, in
       the file right after the data), run at __start_text in the code
       segment, its data right above its code in the data segment. */
    __start_load = __file_end;
    .start_text (__data_paragraph * 16 + __resident_end) : AT(__start_load) {
        __start_text = .;
        START_OBJECTS(START_CODE)
        __start_text_end = .;
    }
    __start_data_base = __start_text_end - __data_paragraph * 16;
    .start_rodata __start_data_base : AT(__start_load + SIZEOF(.start_text)) {
        START_OBJECTS(START_DATA)
        __start_data_end = .;
    }
    /* What crt0 moves: __start_size bytes, from offset __start_load_offset
       of paragraph __start_load_paragraph of the code segment to the start
       of paragraph __start_text_paragraph. */
    __start_size = __start_data_end - __resident_end;
    __start_load_paragraph = __start_load >> 4;
    __start_load_offset = __start_load & 15;
    __start_text_paragraph = __start_text >> 4;
    .start_bss (NOLOAD) : {
        __start_bss = .;
        START_OBJECTS(START_ZEROED)
        . = ALIGN(4);
        __start_bss_end = .;
    }
    __file_end_all = __start_load + __start_size;

    .transient ALIGN(__start_bss_end, 16) (NOLOAD) : {
        __transient_start = .;
        *(.transient .transient.*)
        __transient_end = .;
    }
    __program_end = __transient_end;
    __program_paragraphs = __data_paragraph + ((__program_end + 15) >> 4);
    __resident_paragraphs = __data_paragraph + (__resident_end >> 4);

    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gnu.warning*) *(.fini_array*) *(.dtors*) }
}

ASSERT(__text_end <= 0xFFFC, "the code does not fit its 64 KiB segment")
ASSERT(__start_text_end <= 0xFFFC, "the start-up code does not fit the code segment")
ASSERT(__program_end <= 0xFFFC, "constants, data, stack and buffers do not fit their 64 KiB segment")
ASSERT(__start_size == 0 || __transient_end - __transient_start >= 512,
       "crt0 moves the start-up part on a stack in the transient buffers: they are too small")
ASSERT((__transient_start & 15) == 0, "the transient buffers must begin a paragraph")
