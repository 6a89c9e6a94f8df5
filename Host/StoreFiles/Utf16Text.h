// Variable names are UTF-16 in every store; on a command line and in the
// tools' output they are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tessaloran {

// An unpaired surrogate, which UTF-8 cannot carry, becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

// Throws InputError for bytes that are not UTF-8.
std::u16string Utf16FromUtf8(std::string_view text);

}  // namespace tessaloran
