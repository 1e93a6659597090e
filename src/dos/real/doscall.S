# Where call_dos (real.h) keeps the stack pointer while a program it started
# runs: in the code segment, which CS reaches when DOS returns, since DOS keeps
# neither SS:SP nor any other register but CS:IP across load and execute.
.section .text.real_dos_saved_esp,"ax",@progbits
    .balign 4
.globl real_dos_saved_esp
real_dos_saved_esp: .long 0

.section .note.GNU-stack,"",@progbits
