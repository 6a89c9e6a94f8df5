/** @file
  The protocols and file GUIDs of the SMM core's test modules, as
  TestModulesPkg.dec declares them.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

#ifndef TEST_PROTOCOLS_H_
#define TEST_PROTOCOLS_H_

#define TEST_PROTOCOL_A_GUID \
  { 0x6d1c2f0e, 0x1a2b, 0x4c3d, { 0x9e, 0x8f, 0x70, 0x61, 0x52, 0x43, 0x34, 0x25 } }

#define TEST_PROTOCOL_B_GUID \
  { 0x6d1c2f0e, 0x1a2b, 0x4c3d, { 0x9e, 0x8f, 0x70, 0x61, 0x52, 0x43, 0x34, 0x26 } }

#define TEST_PROTOCOL_ANSWER  0x600DF00Du

#endif
