# Entry point of a program on this startup code (KOZ.COM and the test helpers).
#
# DOS loads the file at offset 100h of the program segment, after the program
# segment prefix, with CS = DS = ES = SS, and gives the program the largest free
# block. The code stays in that segment (CS); the constants, data, zeroed data
# and stack have a segment of their own, which begins inside the file where
# the code ends (com.ld). Here: check the machine (a 386 or later, DOS 3.3 or
# later) in code that any 8086 runs, check that the block holds what the
# program keeps (__program_paragraphs), move the start-up part from where the
# file has it (right after the data) up to its place above the stack, point
# DS = ES = SS at the data segment, put the stack at its end, clear the zeroed
# data (the program's and the start-up part's), and jump to real_start,
# which ends the process (it has no return address to go back to). The test
# helpers leave the machine check out (KOZ_NO_MACHINE_CHECK): they run only
# in the emulators, and MEMFREE.COM measures memory with its own size in it.
.section .text.start,"ax",@progbits
.globl _start
.code16                             # 8086 instructions only, up to "machine_ok"
_start:
    cld
#ifndef KOZ_NO_MACHINE_CHECK
    movw  $0x3000, %ax
    int   $0x21                     # AL.AH: DOS version (AL is 0 before DOS 2)
    xchgb %al, %ah                  # AX = major * 256 + minor
    movw  %ax, %bx
    # The processor: FLAGS bits 12-15 are always set on an 8086 and always
    # clear on a 286 in real mode; a 386 lets a program change some of them.
    pushf                           # the caller's flags, restored below
    pushf
    popw  %ax
    andw  $0x0FFF, %ax
    pushw %ax
    popf
    pushf
    popw  %ax
    andw  $0xF000, %ax
    cmpw  $0xF000, %ax
    je    not_386
    orw   $0xF000, %ax
    pushw %ax
    popf
    pushf
    popw  %ax
    testw $0xF000, %ax
    jz    not_386
    popf
    cmpw  $0x031E, %bx              # DOS 3.30
    jae   machine_ok
    movw  $old_dos_text, %dx
    movw  $0x4C61, %ax              # exit code 97: DOS older than 3.3
    jmp   refuse
not_386:
    popf
    movw  $not_386_text, %dx
    movw  $0x4C60, %ax              # exit code 96: a processor older than the 386
refuse:                             # DX the text (DS = CS), AX the exit call
    pushw %ax
    movb  $0x09, %ah
    int   $0x21
    popw  %ax
    int   $0x21
    int   $0x20                     # DOS 1, which has no exit call: CS is the PSP
not_386_text:
    .ascii "KOZ needs a 386 or later\r\n$"
old_dos_text:
    .ascii "KOZ needs DOS 3.3 or later\r\n$"
#endif

.code16gcc
machine_ok:
    movw  0x02, %ax                 # PSP: first segment past the program's block
    movw  %cs, %bx
    subw  %bx, %ax                  # paragraphs the program owns
    cmpw  $__program_paragraphs, %ax
    jb    no_room
    # The stack DOS set up lies where the start-up part goes: until it is
    # in place, the interrupts that come meanwhile push onto the top of the
    # transient buffers, which nothing fills before the run begins.
    movw  %cs, %ax
    addw  $__data_paragraph, %ax
    movw  %ax, %dx                  # the data segment
    cli
    movw  %ax, %ss
    movl  $__program_end, %esp      # below 64 KiB and 4-aligned: the high word is 0
    sti
    # The start-up part moves up over what becomes the zeroed data and the
    # stack: from the end backwards, since the two places overlap.
    movw  %cs, %ax
    addw  $__start_load_paragraph, %ax
    movw  %ax, %ds
    movw  %cs, %ax
    addw  $__start_text_paragraph, %ax
    movw  %ax, %es
    movw  $__start_size, %cx
    movw  %cx, %di
    decw  %di
    movw  $__start_load_offset, %si
    addw  %di, %si
    std
    rep movsb                       # DS:SI to ES:DI, downwards
    cld
    movl  $__stack_top, %esp        # SS is the data segment already
    movw  %dx, %ax
    movw  %ax, %ds
    movw  %ax, %es
    movl  $__bss_start, %edi
    movl  $__bss_end, %ecx
    subl  %edi, %ecx
    xorl  %eax, %eax
    rep stosb                       # ES:DI
    movl  $__start_bss, %edi
    movl  $__start_bss_end, %ecx
    subl  %edi, %ecx
    rep stosb
    jmp   real_start                # which ends the process: no way back
no_room:                            # DS = CS still
    movw  $no_room_text, %dx
    movb  $0x09, %ah
    int   $0x21
    movw  $0x4C08, %ax              # exit code 8: not enough memory
    int   $0x21
no_room_text:
    .ascii "Not enough memory\r\n$"

.section .note.GNU-stack,"",@progbits
