/** @file
  Host stand-in for MdePkg's MmServicesTableLib instance for DXE_SMM_DRIVER:
  its constructor takes gMmst from the MM base protocol, found through the
  boot services of the system table. As upstream, it reports no failure:
  its own [Depex] names the MM base protocol, so the module is started only
  once the protocol is there.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#include "LibraryInstances.h"

extern "C" {
EFI_MM_SYSTEM_TABLE  *gMmst;

//
// The interface under the MM base protocol's GUID is the SMM core's SMM base
// 2 protocol, whose GetSmstLocation takes an EFI_SMM_SYSTEM_TABLE2 (upstream's
// SMM IPL installs no other): upstream's library calls it through the MM
// type, of the same layout, and so does this stand-in. Clang's function
// sanitizer checks the C++ type of every indirect call, which C does not
// have, so this one call is kept out of its check.
//
#if defined (__clang__)
__attribute__ ((no_sanitize ("function")))
#endif
EFI_STATUS
EFIAPI
MmServicesTableLibConstructor (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_MM_BASE_PROTOCOL  *MmBase;

  //
  // Through the system table, not gBS, as upstream does, so that the library
  // does not need UefiBootServicesTableLib.
  //
  MmBase = nullptr;
  SystemTable->BootServices->LocateProtocol (&gEfiMmBaseProtocolGuid, NULL, (VOID **)&MmBase);
  MmBase->GetMmstLocation (MmBase, &gMmst);
  return EFI_SUCCESS;
}
}
