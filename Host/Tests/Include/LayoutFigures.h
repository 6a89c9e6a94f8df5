// What the layout tests of the stand-in headers share: a figure (a size,
// offset or value, with its name) checked against the one the UEFI and PI
// standards publish, and GUIDs in the registry format they print.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

extern "C" {
#include <Uefi.h>
}

namespace tessaloran::layout {

struct Figure {
  const char* name;
  unsigned long long actual;
  unsigned long long expected;
};

inline void ExpectFigures(const char* what, std::initializer_list<Figure> figures) {
  for (const Figure& figure : figures) {
    SCOPED_TRACE(std::string(what) + " " + figure.name);
    EXPECT_EQ(figure.actual, figure.expected);
  }
}

inline std::string FormatGuid(const EFI_GUID& guid) {
  char text[37];
  (void)std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1, guid.Data2,
                      guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                      guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

}  // namespace tessaloran::layout

#define SIZE_OF(Type, Size) \
  ::tessaloran::layout::Figure { #Type, sizeof(Type), Size }
#define ALIGNMENT_OF(Type, Alignment) \
  ::tessaloran::layout::Figure { #Type, alignof(Type), Alignment }
#define MEMBER_AT(Type, Member, Offset) \
  ::tessaloran::layout::Figure { #Type "." #Member, offsetof(Type, Member), Offset }
#define VALUE_OF(Name, Value) \
  ::tessaloran::layout::Figure { #Name, static_cast < unsigned long long>(Name), Value }
