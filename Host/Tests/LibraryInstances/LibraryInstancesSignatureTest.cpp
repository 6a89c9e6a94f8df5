// The library instances' lists and library constructors declared as the
// AutoGen.c of an EDK II build of the module declares them: the constructor
// and destructor lists return nothing (a failing constructor asserts, it does
// not stop the image), the entry point and unload lists return a status, and
// every one of them is EFIAPI. Library instances that drift from these signatures would
// still link on the host, since the instances and their callers change together.

#include <gtest/gtest.h>

#include <type_traits>

#include "LibraryInstances.h"

namespace {

using ImageEntry = EFI_STATUS(EFIAPI*)(EFI_HANDLE, EFI_SYSTEM_TABLE*);
using ImageList = VOID(EFIAPI*)(EFI_HANDLE, EFI_SYSTEM_TABLE*);

TEST(LibraryInstancesSignature, ListsHaveTheSignaturesOfTheBuildsAutoGen) {
  EXPECT_TRUE((std::is_same_v<decltype(&ProcessLibraryConstructorList), ImageList>));
  EXPECT_TRUE((std::is_same_v<decltype(&ProcessLibraryDestructorList), ImageList>));
  EXPECT_TRUE((std::is_same_v<decltype(&ProcessModuleEntryPointList), ImageEntry>));
  EXPECT_TRUE((std::is_same_v<decltype(&ProcessModuleUnloadList), EFI_STATUS(EFIAPI*)(EFI_HANDLE)>));
  EXPECT_TRUE((std::is_same_v<decltype(&ExitDriver), VOID(EFIAPI*)(EFI_STATUS)>));
  EXPECT_TRUE((std::is_same_v<decltype(&_ModuleEntryPoint), ImageEntry>));
  EXPECT_TRUE((std::is_same_v<decltype(&SmiServicesEntryPoint), ImageEntry>));
}

TEST(LibraryInstancesSignature, LibraryConstructorsAndDestructorsReturnAStatus) {
  EXPECT_TRUE((std::is_same_v<decltype(&UefiBootServicesTableLibConstructor), ImageEntry>));
  EXPECT_TRUE((std::is_same_v<decltype(&SmmServicesTableLibConstructor), ImageEntry>));
  EXPECT_TRUE((std::is_same_v<decltype(&SmmMemoryAllocationLibConstructor), ImageEntry>));
  EXPECT_TRUE((std::is_same_v<decltype(&SmmMemoryAllocationLibDestructor), ImageEntry>));
}

TEST(LibraryInstancesSignature, RevisionGlobalsHaveTheBuildsTypes) {
  EXPECT_TRUE((std::is_same_v<decltype(_gUefiDriverRevision), const UINT32>));
  EXPECT_TRUE((std::is_same_v<decltype(_gDxeRevision), const UINT32>));
  EXPECT_TRUE((std::is_same_v<decltype(_gDriverUnloadImageCount), const UINT8>));
}

}  // namespace
