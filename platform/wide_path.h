// Opening files at UTF-16 paths. Windows takes the UTF-16 name as it is; elsewhere the name is
// turned into UTF-8, the encoding file names use there.
#pragma once

#include <cstdio>
#include <string>

#include "Korlan.h"

namespace korlan {

/// UTF-8 form of a NUL-terminated UTF-16 string. A surrogate without its partner becomes
/// U+FFFD, so every result is valid UTF-8. A null pointer gives an empty string.
std::string Utf16ToUtf8(const KorlanChar16* pwszText);

/// fopen at a UTF-16 path; pszMode as for fopen. Returns nullptr on failure (also for a null
/// path) and never throws.
FILE* OpenWidePath(const KorlanChar16* pwszPath, const char* pszMode);

} // namespace korlan
