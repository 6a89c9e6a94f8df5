;------------------------------------------------------------------------------
; @file
;   Raises one SMI function call by the register convention of
;   Protocol/SmiFunctionDispatch.h: the only instruction of the tool that
;   touches the hardware. RaiseSmiFunction.h declares the routine and
;   proves the offsets of SMI_FUNCTION_REGISTERS it uses.
;
;   Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
;   SPDX-License-Identifier: BSD-2-Clause-Patent
;------------------------------------------------------------------------------

    DEFAULT REL
    SECTION .text

;------------------------------------------------------------------------------
; VOID
; EFIAPI
; RaiseSmiFunction (
;   IN OUT SMI_FUNCTION_REGISTERS  *Registers     // RCX
;   );
;
; Loads RAX, RBX, RCX and RDX from Registers (offsets 0x00, 0x08, 0x10, 0x18),
; writes AL to the APM control port 0xB2, and stores the four registers back
; once the SMI has returned. RBX is callee-saved in the UEFI calling
; convention and is restored before the return.
;------------------------------------------------------------------------------
global ASM_PFX(RaiseSmiFunction)
ASM_PFX(RaiseSmiFunction):
    push    rbx
    push    rcx                         ; Registers, needed after the SMI

    mov     rax, [rcx]
    mov     rbx, [rcx + 0x08]
    mov     rdx, [rcx + 0x18]
    mov     rcx, [rcx + 0x10]
    out     0xb2, al

    ;
    ; The processor may take the SMI some instructions after the OUT (QEMU's
    ; TCG takes it at the end of the translated block). A jump ends the
    ; block: the registers are stored only once the SMI has returned.
    ;
    jmp     .SmiReturned
.SmiReturned:
    pop     r8                          ; Registers
    mov     [r8], rax
    mov     [r8 + 0x08], rbx
    mov     [r8 + 0x10], rcx
    mov     [r8 + 0x18], rdx

    pop     rbx
    ret
