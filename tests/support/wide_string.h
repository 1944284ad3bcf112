// UTF-16 strings of the interface's KorlanChar16 type (wchar_t on Windows, char16_t elsewhere);
// tests write their literals with KORLAN_WIDE("...").
#pragma once

#include <string>

#include "Korlan.h"
#include "platform/wide_format.h"

namespace korlan {
namespace test {

using WideString = std::basic_string<KorlanChar16>;

/// The UTF-16 form of an ASCII string.
inline WideString WidenAscii(const std::string& ascii) { return WideString(ascii.begin(), ascii.end()); }

} // namespace test
} // namespace korlan
