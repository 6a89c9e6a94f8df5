/*
 * RaiseSmiCall: raises one SMI function call by the register convention
 * of Include/Protocol/SmiFunctionDispatch.h. The only instruction of
 * tessaloran-smi that touches the hardware; linked into the target's binary
 * only.
 *
 *   void RaiseSmiCall(SmiRegisters *registers);    registers in RDI
 *
 * Loads RAX, RBX, RCX and RDX from offsets 0x00, 0x08, 0x10 and 0x18, writes
 * AL to the APM control port 0xB2, and stores the four registers back once
 * the SMI has returned. RBX is callee-saved in the System V ABI and is
 * restored before the return; RDI survives the SMI (the save state restores
 * every register SMM does not answer in).
 *
 * Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
 * SPDX-License-Identifier: BSD-2-Clause-Patent
 */

    .text
    .globl  RaiseSmiCall
    .type   RaiseSmiCall, @function
RaiseSmiCall:
    .cfi_startproc
    pushq   %rbx
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %rbx, 0

    movq    0x00(%rdi), %rax
    movq    0x08(%rdi), %rbx
    movq    0x10(%rdi), %rcx
    movq    0x18(%rdi), %rdx
    outb    %al, $0xb2

    /*
     * A processor may take the SMI some instructions after the OUT: QEMU's
     * software emulation takes it only at the end of the translated block,
     * so stores right after the OUT would write the registers as they were
     * before the SMI. A jump ends the block; the stores behind it see what
     * SMM answered.
     */
    jmp     1f
1:
    movq    %rax, 0x00(%rdi)
    movq    %rbx, 0x08(%rdi)
    movq    %rcx, 0x10(%rdi)
    movq    %rdx, 0x18(%rdi)

    popq    %rbx
    .cfi_adjust_cfa_offset -8
    .cfi_restore %rbx
    ret
    .cfi_endproc
    .size   RaiseSmiCall, . - RaiseSmiCall

    .section .note.GNU-stack, "", @progbits
