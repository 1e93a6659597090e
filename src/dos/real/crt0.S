# Entry point of a program on this startup code (KOZ.COM and the test helpers).
#
# DOS loads the file at offset 100h of the program segment, after the program
# segment prefix, with CS = DS = ES = SS, and gives the program the largest free
# block. The code stays in that segment (CS); the constants, data, zeroed data
# and stack have a segment of their own, which begins inside the file where
# the code ends (com.ld). Here: check that the block holds what the program
# keeps (__program_paragraphs), point DS = ES = SS at the data segment, put the
# stack at its end and clear the zeroed data. real_start never returns.
.code16gcc
.section .text.start,"ax",@progbits
.globl _start
_start:
    cld
    movw  0x02, %ax                 # PSP: first segment past the program's block
    movw  %cs, %bx
    subw  %bx, %ax                  # paragraphs the program owns
    cmpw  $__program_paragraphs, %ax
    jb    no_room
    movw  %cs, %ax
    addw  $__data_paragraph, %ax
    cli
    movw  %ax, %ss
    movl  $__stack_top, %esp        # below 64 KiB and 4-aligned: the high word is 0
    sti
    movw  %ax, %ds
    movw  %ax, %es
    movl  $__bss_start, %edi
    movl  $__bss_end, %ecx
    subl  %edi, %ecx
    xorl  %eax, %eax
    rep stosb                       # ES:DI
    call  real_start
no_room:                            # DS = CS still
    movw  $no_room_text, %dx
    movb  $0x09, %ah
    int   $0x21
    movw  $0x4C08, %ax              # exit code 8: not enough memory
    int   $0x21
no_room_text:
    .ascii "Not enough memory\r\n$"

.section .note.GNU-stack,"",@progbits
