// Upstream's VarCheckLib as the SMM variable driver runs it, and the
// EDKII_SMM_VAR_CHECK_PROTOCOL that driver produces over it: variable
// properties and SetVariable check handlers, registered until End of DXE and
// checked from then on.
//
// As upstream (MdeModulePkg/Library/VarCheckLib, VariableSmm.c):
// - The request source: a write through EFI_SMM_VARIABLE_PROTOCOL is
//   trusted (mRequestSource = VarCheckFromTrusted), every other write, which
//   reaches SMM through the runtime services' communication buffer (DXE
//   drivers, UEFI applications, the operating system), is not.
// - Nothing is checked before End of DXE, and nothing can be registered
//   after it (EFI_ACCESS_DENIED).
// - A property of the wrong revision is refused (EFI_INVALID_PARAMETER); a
//   second one for the same variable replaces the first.
// - VAR_CHECK_VARIABLE_PROPERTY_READ_ONLY refuses an untrusted write with
//   EFI_WRITE_PROTECTED, whatever it would do: create, rewrite or delete.
// - A property's attributes and size range are checked for every writer,
//   trusted ones included, except for a deletion.
// - A handler's EFI_WRITE_PROTECTED does not stop a trusted writer; any
//   other error stops everyone.
// - Properties and handlers live in SMRAM: a reset forgets them.
//
// Left out: the wildcard names upstream keeps for Boot####, Driver#### and
// the like (the UEFI global variables, none of them the driver's).
#pragma once

#include <map>
#include <vector>

#include "EdkInterfaces.h"
#include "VariableStorage.h"

namespace tessaloran {

// Who is writing (upstream's VAR_CHECK_REQUEST_SOURCE).
enum class RequestSource { kUntrusted, kTrusted };

class VarCheck {
 public:
  VarCheck();
  ~VarCheck();
  VarCheck(const VarCheck&) = delete;
  VarCheck& operator=(const VarCheck&) = delete;

  // The protocol interface to publish in the SMM protocol database.
  EDKII_SMM_VAR_CHECK_PROTOCOL* Protocol() { return &protocol_; }

  // A platform reset: no property, no handler, before End of DXE.
  void Reset();
  // VarCheckLibInitializeAtEndOfDxe: checks apply, registrations end.
  void EndOfDxe() { endOfDxe_ = true; }
  bool AtEndOfDxe() const { return endOfDxe_; }

  EFI_STATUS PropertySet(const CHAR16* name, const EFI_GUID* guid, const VAR_CHECK_VARIABLE_PROPERTY* property);
  EFI_STATUS PropertyGet(const CHAR16* name, const EFI_GUID* guid, VAR_CHECK_VARIABLE_PROPERTY* property) const;
  EFI_STATUS RegisterHandler(VAR_CHECK_SET_VARIABLE_CHECK_HANDLER handler);

  // VarCheckLibSetVariableCheck for a write of `payload` (the data less any
  // authentication descriptor) that passed the attribute and size checks.
  EFI_STATUS Check(const VariableKey& key, UINT32 attributes, const std::vector<uint8_t>& payload,
                   RequestSource source) const;

  // The properties registered this boot, for tests and listings.
  const std::map<VariableKey, VAR_CHECK_VARIABLE_PROPERTY>& Properties() const { return properties_; }

 private:
  static EFI_STATUS EFIAPI RegisterHandlerThunk(VAR_CHECK_SET_VARIABLE_CHECK_HANDLER handler);
  static EFI_STATUS EFIAPI PropertySetThunk(CHAR16* name, EFI_GUID* guid, VAR_CHECK_VARIABLE_PROPERTY* property);
  static EFI_STATUS EFIAPI PropertyGetThunk(CHAR16* name, EFI_GUID* guid, VAR_CHECK_VARIABLE_PROPERTY* property);

  EDKII_SMM_VAR_CHECK_PROTOCOL protocol_{};
  bool endOfDxe_ = false;
  std::map<VariableKey, VAR_CHECK_VARIABLE_PROPERTY> properties_;
  std::vector<VAR_CHECK_SET_VARIABLE_CHECK_HANDLER> handlers_;
};

}  // namespace tessaloran
