/** @file
  The SMI functions that the Tessaloran SMI services driver serves, and the
  answers they give in SMI_FUNCTION_PARAMETERS.Result.

  0x85, 0x87 and 0x88 replace the whole Result word with 0 or exactly one
  result bit; 0x8D and 0x8E only add SMI_RESULT_UNAVAILABLE and otherwise
  leave the word as the caller handed it over.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef TESSALORAN_SMI_FUNCTIONS_H_
#define TESSALORAN_SMI_FUNCTIONS_H_

//
// Function numbers. Argument carries the 32-bit lock key for 0x85 and 0x87;
// the other functions ignore it.
//
#define SMI_FUNCTION_SET_LOCK              0x85
#define SMI_FUNCTION_RELEASE_LOCK          0x87
#define SMI_FUNCTION_QUERY_LOCK            0x88
#define SMI_FUNCTION_SET_SECONDARY_FLAG    0x8D
#define SMI_FUNCTION_CLEAR_SECONDARY_FLAG  0x8E

//
// Result bits.
//
#define SMI_RESULT_UNAVAILABLE   BIT31   ///< The security status is not 1; nothing was done.
#define SMI_RESULT_LOCKED        BIT30   ///< The lock is set (0x88), or was already set (0x85).
#define SMI_RESULT_NOT_LOCKED    BIT29   ///< Release asked while the lock is not set (0x87).
#define SMI_RESULT_KEY_MISMATCH  BIT28   ///< Release asked with another key (0x87).

#endif
