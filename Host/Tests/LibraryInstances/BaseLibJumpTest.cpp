// SetJump and LongJump of the library instances, through which every run of the
// image's entry point list leaves (ExitDriver jumps back to the list). A
// jump must land in SetJump's caller with the value given and with every
// register the Microsoft x64 convention preserves as it was at SetJump: the
// caller of the image relies on them. The probe below sets each of those
// registers to a pattern of its own before SetJump, zeroes them all before
// LongJump, and records them where SetJump returns the second time, so only
// LongJump can have brought them back.

#include <gtest/gtest.h>

#include <cstdint>

extern "C" {
#include <Library/BaseLib.h>
}

namespace tessaloran::driver_tests {
namespace {

// Seen by the probe as rbx, rbp, rdi, rsi, r12 to r15, then the low
// quadword of xmm6 to xmm15: the pattern of register N is kPattern + N.
constexpr UINT64 kPattern = 0x5EED000000000000ull;
constexpr size_t kRegisters = 18;

extern "C" UINTN EFIAPI JumpProbe(BASE_LIBRARY_JUMP_BUFFER* context, UINT64* seen, UINTN value);

// The probe's own stack frame, from its entry: the ten preserved XMM
// registers (0xA0 bytes), the `seen` and `value` arguments, and the 32-byte
// home area of the calls it makes; 0xD8 keeps the stack 16-byte aligned at
// each call.
__asm__(
    ".text\n"
    ".p2align 4\n"
    "JumpProbe:\n"
    "  pushq %rbx\n  pushq %rbp\n  pushq %rdi\n  pushq %rsi\n"
    "  pushq %r12\n  pushq %r13\n  pushq %r14\n  pushq %r15\n"
    "  subq $0xD8, %rsp\n"
    "  movdqu %xmm6, 0x30(%rsp)\n  movdqu %xmm7, 0x40(%rsp)\n  movdqu %xmm8, 0x50(%rsp)\n"
    "  movdqu %xmm9, 0x60(%rsp)\n  movdqu %xmm10, 0x70(%rsp)\n  movdqu %xmm11, 0x80(%rsp)\n"
    "  movdqu %xmm12, 0x90(%rsp)\n  movdqu %xmm13, 0xA0(%rsp)\n  movdqu %xmm14, 0xB0(%rsp)\n"
    "  movdqu %xmm15, 0xC0(%rsp)\n"
    "  movq %rdx, 0x20(%rsp)\n"  // seen
    "  movq %r8, 0x28(%rsp)\n"   // value
    "  movq %rcx, %r8\n"         // context, kept in a volatile register
    "  movabsq $0x5EED000000000000, %rax\n"
    "  leaq 0(%rax), %rbx\n  leaq 1(%rax), %rbp\n  leaq 2(%rax), %rdi\n  leaq 3(%rax), %rsi\n"
    "  leaq 4(%rax), %r12\n  leaq 5(%rax), %r13\n  leaq 6(%rax), %r14\n  leaq 7(%rax), %r15\n"
    "  leaq 8(%rax), %rcx\n  movq %rcx, %xmm6\n  leaq 9(%rax), %rcx\n  movq %rcx, %xmm7\n"
    "  leaq 10(%rax), %rcx\n  movq %rcx, %xmm8\n  leaq 11(%rax), %rcx\n  movq %rcx, %xmm9\n"
    "  leaq 12(%rax), %rcx\n  movq %rcx, %xmm10\n  leaq 13(%rax), %rcx\n  movq %rcx, %xmm11\n"
    "  leaq 14(%rax), %rcx\n  movq %rcx, %xmm12\n  leaq 15(%rax), %rcx\n  movq %rcx, %xmm13\n"
    "  leaq 16(%rax), %rcx\n  movq %rcx, %xmm14\n  leaq 17(%rax), %rcx\n  movq %rcx, %xmm15\n"
    "  movq %r8, %rcx\n"
    "  pushq %rcx\n  subq $8, %rsp\n"  // context, for the jump
    "  call SetJump\n"
    "  addq $8, %rsp\n  popq %rcx\n"
    "  testq %rax, %rax\n"
    "  jnz 1f\n"
    "  xorl %ebx, %ebx\n  xorl %ebp, %ebp\n  xorl %edi, %edi\n  xorl %esi, %esi\n"
    "  xorl %r12d, %r12d\n  xorl %r13d, %r13d\n  xorl %r14d, %r14d\n  xorl %r15d, %r15d\n"
    "  pxor %xmm6, %xmm6\n  pxor %xmm7, %xmm7\n  pxor %xmm8, %xmm8\n  pxor %xmm9, %xmm9\n"
    "  pxor %xmm10, %xmm10\n  pxor %xmm11, %xmm11\n  pxor %xmm12, %xmm12\n  pxor %xmm13, %xmm13\n"
    "  pxor %xmm14, %xmm14\n  pxor %xmm15, %xmm15\n"
    "  movq 0x28(%rsp), %rdx\n"
    "  call LongJump\n"
    "  ud2\n"
    "1:\n"
    "  movq 0x20(%rsp), %rdx\n"
    "  movq %rbx, 0x00(%rdx)\n  movq %rbp, 0x08(%rdx)\n  movq %rdi, 0x10(%rdx)\n  movq %rsi, 0x18(%rdx)\n"
    "  movq %r12, 0x20(%rdx)\n  movq %r13, 0x28(%rdx)\n  movq %r14, 0x30(%rdx)\n  movq %r15, 0x38(%rdx)\n"
    "  movq %xmm6, 0x40(%rdx)\n  movq %xmm7, 0x48(%rdx)\n  movq %xmm8, 0x50(%rdx)\n  movq %xmm9, 0x58(%rdx)\n"
    "  movq %xmm10, 0x60(%rdx)\n  movq %xmm11, 0x68(%rdx)\n  movq %xmm12, 0x70(%rdx)\n"
    "  movq %xmm13, 0x78(%rdx)\n  movq %xmm14, 0x80(%rdx)\n  movq %xmm15, 0x88(%rdx)\n"
    "  movdqu 0x30(%rsp), %xmm6\n  movdqu 0x40(%rsp), %xmm7\n  movdqu 0x50(%rsp), %xmm8\n"
    "  movdqu 0x60(%rsp), %xmm9\n  movdqu 0x70(%rsp), %xmm10\n  movdqu 0x80(%rsp), %xmm11\n"
    "  movdqu 0x90(%rsp), %xmm12\n  movdqu 0xA0(%rsp), %xmm13\n  movdqu 0xB0(%rsp), %xmm14\n"
    "  movdqu 0xC0(%rsp), %xmm15\n"
    "  addq $0xD8, %rsp\n"
    "  popq %r15\n  popq %r14\n  popq %r13\n  popq %r12\n"
    "  popq %rsi\n  popq %rdi\n  popq %rbp\n  popq %rbx\n"
    "  ret\n");

TEST(BaseLibJump, SetJumpReturnsZeroFirst) {
  BASE_LIBRARY_JUMP_BUFFER context;
  EXPECT_EQ(SetJump(&context), 0u);
}

TEST(BaseLibJump, LongJumpLandsInSetJumpsCallerWithTheValueAndThePreservedRegisters) {
  for (UINTN value : {UINTN{1}, UINTN{0x8000000000000007}, ~UINTN{0}}) {
    SCOPED_TRACE(value);
    BASE_LIBRARY_JUMP_BUFFER context;
    UINT64 seen[kRegisters] = {};

    EXPECT_EQ(JumpProbe(&context, seen, value), value);
    for (size_t index = 0; index < kRegisters; ++index)
      EXPECT_EQ(seen[index], kPattern + index) << "register " << index;
  }
}

}  // namespace
}  // namespace tessaloran::driver_tests
