/** @file
  A module for the SMM core's tests, built into several images: it finds the
  SMM services table as SmmServicesTableLib does, installs the protocol its
  build names (TEST_MODULE_PUBLISHES: 0 none, 1 protocol A, 2 protocol B) on
  a new handle (TEST_MODULE_ON_IMAGE_HANDLE: on its image handle), and
  returns the status its build names
  (TEST_MODULE_FAILS: EFI_DEVICE_ERROR, else EFI_SUCCESS).

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

extern "C" {
#include <PiSmm.h>
#include <Protocol/SmmBase2.h>
}

#include "TestProtocols.h"

///
/// What the module publishes: one function whose code lies in the image.
///
typedef struct {
  UINT32 (EFIAPI *Answer)(VOID);
} TEST_PROTOCOL;

STATIC
UINT32
EFIAPI
Answer (
  VOID
  )
{
  return TEST_PROTOCOL_ANSWER;
}

TEST_PROTOCOL  mTestProtocol = { Answer };
EFI_HANDLE     mTestHandle;
EFI_STATUS     mTestInstallStatus;
UINT32         mTestEntryCount;

extern "C"
EFI_STATUS
EFIAPI
_ModuleEntryPoint (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_GUID                SmmBase2Guid = EFI_SMM_BASE2_PROTOCOL_GUID;
  EFI_SMM_BASE2_PROTOCOL  *SmmBase2;
  EFI_SMM_SYSTEM_TABLE2   *Smst;

  mTestEntryCount++;
  SmmBase2 = nullptr;
  Smst     = nullptr;
  SystemTable->BootServices->LocateProtocol (&SmmBase2Guid, nullptr, (VOID **)&SmmBase2);
  SmmBase2->GetSmstLocation (SmmBase2, &Smst);

 #if TEST_MODULE_PUBLISHES != 0
  #if TEST_MODULE_PUBLISHES == 1
  EFI_GUID  Published = TEST_PROTOCOL_A_GUID;
  #else
  EFI_GUID  Published = TEST_PROTOCOL_B_GUID;
  #endif

  //
  // On a new handle, or with TEST_MODULE_ON_IMAGE_HANDLE on the image handle
  // the core gave the entry point.
  //
 #ifdef TEST_MODULE_ON_IMAGE_HANDLE
  mTestHandle = ImageHandle;
 #else
  mTestHandle = nullptr;
 #endif
  mTestInstallStatus = Smst->SmmInstallProtocolInterface (&mTestHandle, &Published, EFI_NATIVE_INTERFACE, &mTestProtocol);
 #endif

 #ifdef TEST_MODULE_FAILS
  return EFI_DEVICE_ERROR;
 #else
  return EFI_SUCCESS;
 #endif
}
