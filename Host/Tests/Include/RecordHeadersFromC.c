/** @file
  The components that provision the record or call the functions may be C:
  the package's record, security-status, function and record-library headers
  compile as C11 too, and the key bit table initialises a C array.
**/

#include <Uefi.h>
#include <Guid/FpConfigVariable.h>
#include <Guid/SecurityStatusVariable.h>
#include <Library/FpConfigRecordLib.h>
#include <TessaloranSmiFunctions.h>

STATIC CONST UINT8  mKeyBitOrder[8] = FP_CONFIG_KEY_BIT_ORDER;

STATIC_ASSERT (sizeof (FP_CONFIG_RECORD) == 6, "the record is six bytes");
STATIC_ASSERT (OFFSET_OF (FP_CONFIG_RECORD, Flags) == 4, "Flags is at offset 4");
STATIC_ASSERT (OFFSET_OF (FP_CONFIG_RECORD, Encoding) == 5, "Encoding is at offset 5");
STATIC_ASSERT (sizeof (SECURITY_STATUS_VARIABLE_NAME) / sizeof (SECURITY_STATUS_VARIABLE_NAME[0]) == 21, "20 characters and NUL");
STATIC_ASSERT (sizeof (FP_CONFIG_VARIABLE_NAME) / sizeof (FP_CONFIG_VARIABLE_NAME[0]) == 25, "24 characters and NUL");

UINT32
RecordHeadersFromC (
  IN CONST FP_CONFIG_RECORD  *Record
  )
{
  UINT32  Result;

  Result = ((Record->Flags & FP_CONFIG_FLAG_LOCKED) != 0) ? SMI_RESULT_LOCKED : 0;
  if (Record->Encoding == FP_CONFIG_ENCODING_PERMUTED) {
    Result |= mKeyBitOrder[0];
  }

  if (Record->Encoding > FP_CONFIG_ENCODING_PERMUTED) {
    Result |= FpConfigKeyFromBytes (Record->LockKey);
  }

  return Result;
}
