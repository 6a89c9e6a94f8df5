/** @file
  Host stand-in for MdeModulePkg's variable check definitions: the variable
  property that the variable driver checks before it sets a variable, and
  the services that register properties and check handlers.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef VAR_CHECK_H_
#define VAR_CHECK_H_

#include <Uefi.h>

typedef struct _EDKII_VAR_CHECK_PROTOCOL EDKII_VAR_CHECK_PROTOCOL;

#define EDKII_VAR_CHECK_PROTOCOL_GUID \
  { \
    0xaf23b340, 0x97b4, 0x4685, { 0x8d, 0x4f, 0xa3, 0xf2, 0x81, 0x69, 0xb2, 0x1d } \
  }

typedef EFI_SET_VARIABLE VAR_CHECK_SET_VARIABLE_CHECK_HANDLER;

/**
  Registers a SetVariable check handler, which the variable driver calls
  before it sets a variable.

  @param[in] Handler  The check handler.

  @retval EFI_SUCCESS            The handler was registered.
  @retval EFI_INVALID_PARAMETER  Handler is NULL.
  @retval EFI_ACCESS_DENIED      End of DXE or ReadyToBoot has been signaled.
  @retval EFI_OUT_OF_RESOURCES   No room for the handler.
  @retval EFI_UNSUPPORTED        This interface is not implemented.
**/
typedef
EFI_STATUS
(EFIAPI *EDKII_VAR_CHECK_REGISTER_SET_VARIABLE_CHECK_HANDLER)(
  IN VAR_CHECK_SET_VARIABLE_CHECK_HANDLER   Handler
  );

#define VAR_CHECK_VARIABLE_PROPERTY_REVISION  0x0001
//
// Set by the variable lock protocol or the variable check protocol; when
// set, the other fields are not checked for untrusted writers, which are
// refused.
//
#define VAR_CHECK_VARIABLE_PROPERTY_READ_ONLY  BIT0

typedef struct {
  UINT16    Revision;
  UINT16    Property;
  UINT32    Attributes;
  UINTN     MinSize;
  UINTN     MaxSize;
} VAR_CHECK_VARIABLE_PROPERTY;

typedef struct {
  EFI_GUID                       *Guid;
  CHAR16                         *Name;
  VAR_CHECK_VARIABLE_PROPERTY    VariableProperty;
} VARIABLE_ENTRY_PROPERTY;

/**
  Sets the property of a variable, which the variable driver checks before
  it sets that variable.

  @param[in] Name              The variable name.
  @param[in] Guid              The vendor GUID.
  @param[in] VariableProperty  The property.

  @retval EFI_SUCCESS            The property was set.
  @retval EFI_INVALID_PARAMETER  Name, Guid or VariableProperty is NULL, Name is
                                 empty, or the property's fields are not valid.
  @retval EFI_ACCESS_DENIED      End of DXE or ReadyToBoot has been signaled.
  @retval EFI_OUT_OF_RESOURCES   No room for the property.
**/
typedef
EFI_STATUS
(EFIAPI *EDKII_VAR_CHECK_VARIABLE_PROPERTY_SET)(
  IN CHAR16                         *Name,
  IN EFI_GUID                       *Guid,
  IN VAR_CHECK_VARIABLE_PROPERTY    *VariableProperty
  );

/**
  Gets the property of a variable.

  @param[in]  Name              The variable name.
  @param[in]  Guid              The vendor GUID.
  @param[out] VariableProperty  The property.

  @retval EFI_SUCCESS            The property was found.
  @retval EFI_INVALID_PARAMETER  Name, Guid or VariableProperty is NULL, or Name
                                 is empty.
  @retval EFI_NOT_FOUND          The variable has no property.
**/
typedef
EFI_STATUS
(EFIAPI *EDKII_VAR_CHECK_VARIABLE_PROPERTY_GET)(
  IN CHAR16                         *Name,
  IN EFI_GUID                       *Guid,
  OUT VAR_CHECK_VARIABLE_PROPERTY   *VariableProperty
  );

struct _EDKII_VAR_CHECK_PROTOCOL {
  EDKII_VAR_CHECK_REGISTER_SET_VARIABLE_CHECK_HANDLER    RegisterSetVariableCheckHandler;
  EDKII_VAR_CHECK_VARIABLE_PROPERTY_SET                  VariablePropertySet;
  EDKII_VAR_CHECK_VARIABLE_PROPERTY_GET                  VariablePropertyGet;
};

extern EFI_GUID  gEdkiiVarCheckProtocolGuid;

#endif
