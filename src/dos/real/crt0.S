# Entry point of a program on this startup code (KOZ.COM and the test helpers).
#
# DOS loads the file at offset 100h of the program segment, after the program
# segment prefix, with CS = DS = ES = SS, and gives the program the largest free
# block. The code stays in that segment (CS); the constants, data, zeroed data
# and stack have a segment of their own, which begins inside the file where
# the code ends (com.ld). Here: check the machine (a 386 or later, DOS 3.3 or
# later) in code that any 8086 runs, check that the block holds what the
# program keeps (__program_paragraphs), point DS = ES = SS at the data segment,
# put the stack at its end and clear the zeroed data. real_start never returns.
.section .text.start,"ax",@progbits
.globl _start
.code16                             # 8086 instructions only, up to "machine_ok"
_start:
    cld
    movw  $0x3000, %ax
    int   $0x21                     # AL.AH: DOS version (AL is 0 before DOS 2)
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
    cmpb  $3, %bl                   # DOS 3.30: BL 3, BH 30
    jb    old_dos
    ja    machine_ok
    cmpb  $30, %bh
    jae   machine_ok
old_dos:
    movw  $old_dos_text, %dx
    movb  $97, %cl                  # exit code 97: DOS older than 3.3
    jmp   refuse
not_386:
    popf
    movw  $not_386_text, %dx
    movb  $96, %cl                  # exit code 96: a processor older than the 386
refuse:                             # DX the text (DS = CS), CL the exit code
    movb  $0x09, %ah
    int   $0x21
    cmpb  $2, %bl
    jb    refuse_dos1
    movb  %cl, %al
    movb  $0x4C, %ah
    int   $0x21
refuse_dos1:
    int   $0x20                     # DOS 1 ends a program (CS = PSP) with no code
not_386_text:
    .ascii "KOZ needs a 386 or later\r\n$"
old_dos_text:
    .ascii "KOZ needs DOS 3.3 or later\r\n$"

.code16gcc
machine_ok:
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
    # real_start ends the process and never comes back here; were it to, the
    # process would end rather than run on into the message below.
0:  movw  $0x4CFF, %ax
    int   $0x21
    jmp   0b
no_room:                            # DS = CS still
    movw  $no_room_text, %dx
    movb  $0x09, %ah
    int   $0x21
    movw  $0x4C08, %ax              # exit code 8: not enough memory
    int   $0x21
no_room_text:
    .ascii "Not enough memory\r\n$"

.section .note.GNU-stack,"",@progbits
