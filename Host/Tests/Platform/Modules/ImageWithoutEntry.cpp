/** @file
  A shared object that is no module image: it has code, but no
  _ModuleEntryPoint.

  Copyright (c) 2026, TessaloranPkg developers. All rights reserved.
  SPDX-License-Identifier: BSD-2-Clause-Patent
**/

extern "C" {
int  mNotAModule = 1;

int
NotAnEntryPoint (
  void
  )
{
  return mNotAModule;
}
}
