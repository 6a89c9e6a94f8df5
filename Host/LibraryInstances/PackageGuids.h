/** @file
  GUID values that an EDK II build takes from the package declarations
  (TessaloranPkg.dec, MdePkg, MdeModulePkg). The host build's stand-in for
  AutoGen and the simulated platform share them from here.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef PACKAGE_GUIDS_H_
#define PACKAGE_GUIDS_H_

#include <Protocol/MmBase.h>
#include <Protocol/MmCommunication2.h>
#include <Protocol/SmmAccess2.h>
#include <Protocol/SmmBase2.h>
#include <Protocol/SmmCpu.h>
#include <Protocol/SmmReadyToLock.h>
#include <Protocol/SmmSwDispatch2.h>
#include <Protocol/SmmVariable.h>
#include <Protocol/SmmVarCheck.h>
#include <Protocol/SmiFunctionDispatch.h>
#include <Guid/FpConfigVariable.h>
#include <Guid/SecurityStatusVariable.h>

///
/// FILE_GUID of TessaloranSmiServices.inf.
///
#define TESSALORAN_SMI_SERVICES_FILE_GUID \
  { \
    0x04a5bde9, 0x45b2, 0x45b7, { 0x9f, 0xc3, 0x6f, 0x56, 0x02, 0xa9, 0x14, 0x3e } \
  }

///
/// PLATFORM_GUID of TessaloranPkg.dsc, which the build hands every module
/// as gEdkiiDscPlatformGuid.
///
#define TESSALORAN_PKG_PLATFORM_GUID \
  { \
    0x58655e15, 0x9eed, 0x4a2c, { 0xaa, 0xf6, 0x73, 0x31, 0xdf, 0x16, 0xcc, 0x45 } \
  }

///
/// FILE_GUID of SecurityStatusLock.inf.
///
#define SECURITY_STATUS_LOCK_FILE_GUID \
  { \
    0xcdba95a3, 0xe40f, 0x42a6, { 0xb7, 0x77, 0x48, 0xe3, 0xfc, 0x8c, 0x26, 0x04 } \
  }

///
/// FILE_GUID of SmiFunctionDispatcher.inf.
///
#define SMI_FUNCTION_DISPATCHER_FILE_GUID \
  { \
    0x3b5b911d, 0xb09e, 0x4c02, { 0xb5, 0x62, 0x5f, 0xca, 0x7d, 0x5a, 0x2e, 0xf5 } \
  }

///
/// FILE_GUID of TessaloranSmiServicesStandaloneMm.inf.
///
#define TESSALORAN_SMI_SERVICES_STANDALONE_MM_FILE_GUID \
  { \
    0x63f20e23, 0xe1fa, 0x47b5, { 0xb0, 0x70, 0xee, 0x4e, 0x44, 0xd8, 0xb7, 0x6a } \
  }

///
/// FILE_GUID of SmiFunctionDispatcherStandaloneMm.inf.
///
#define SMI_FUNCTION_DISPATCHER_STANDALONE_MM_FILE_GUID \
  { \
    0x5035dbca, 0x2dc8, 0x4878, { 0xb1, 0xab, 0x9c, 0x22, 0x9f, 0x96, 0x5a, 0xd9 } \
  }

#endif
