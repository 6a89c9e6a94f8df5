/*
 * The UEFI base types and macros that the package's public headers and its
 * record library (Library/FpConfigRecordLib) build on, as a Linux program
 * compiles them: the meanings and values the UEFI specification gives them,
 * for x86-64 only (the register convention is an x86 one). Only what those
 * sources use is here.
 */
#ifndef TESSALORAN_SMI_UEFI_H_
#define TESSALORAN_SMI_UEFI_H_

#include <stddef.h>
#include <stdint.h>

typedef uint8_t UINT8;
typedef uint16_t UINT16;
typedef uint32_t UINT32;
typedef uint64_t UINT64;
typedef uint64_t UINTN;
typedef int64_t INTN;
typedef uint8_t BOOLEAN;
typedef uint16_t CHAR16;
typedef UINTN EFI_STATUS;
typedef void VOID;

typedef struct {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
} EFI_GUID;

#define IN
#define OUT
#define OPTIONAL
#define CONST const
#define STATIC static
/* Every caller and callee of these declarations is compiled here, with the
   program's own calling convention. */
#define EFIAPI

#define TRUE ((BOOLEAN)1)
#define FALSE ((BOOLEAN)0)

#define BIT0 0x00000001U
#define BIT1 0x00000002U
#define BIT28 0x10000000U
#define BIT29 0x20000000U
#define BIT30 0x40000000U
#define BIT31 0x80000000U

#define ARRAY_SIZE(Array) (sizeof(Array) / sizeof((Array)[0]))
#define OFFSET_OF(Type, Field) offsetof(Type, Field)
#ifdef __cplusplus
#define STATIC_ASSERT static_assert
#else
#define STATIC_ASSERT _Static_assert
#endif

#define SIGNATURE_16(A, B) ((A) | ((B) << 8))
#define SIGNATURE_32(A, B, C, D) (SIGNATURE_16(A, B) | (SIGNATURE_16(C, D) << 16))
#define SIGNATURE_64(A, B, C, D, E, F, G, H) (SIGNATURE_32(A, B, C, D) | ((UINT64)SIGNATURE_32(E, F, G, H) << 32))

#define ENCODE_ERROR(StatusCode) ((EFI_STATUS)(0x8000000000000000ULL | (StatusCode)))
#define EFI_SUCCESS ((EFI_STATUS)0)
#define EFI_NOT_READY ENCODE_ERROR(6)
#define EFI_DEVICE_ERROR ENCODE_ERROR(7)
#define EFI_NOT_FOUND ENCODE_ERROR(14)
#define EFI_ACCESS_DENIED ENCODE_ERROR(15)
#define EFI_ALREADY_STARTED ENCODE_ERROR(20)

#endif
