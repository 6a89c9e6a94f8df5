/** @file
  Host stand-in for PcdLib, as far as the modules reach it: fixed-at-build
  PCDs, whose values and accessors each module's AutoGen.h defines.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef PCD_LIB_H_
#define PCD_LIB_H_

#include <Base.h>

#define FixedPcdGet8(TokenName)   _PCD_VALUE_##TokenName
#define FixedPcdGet16(TokenName)  _PCD_VALUE_##TokenName
#define PcdGet8(TokenName)       _PCD_GET_MODE_8_##TokenName

#endif
