// UTF-8 to UTF-16 conversion with the semantics of the platform's MultiByteToWideChar
// (code page UTF-8, flags 0): ill-formed input is not an error but becomes U+FFFD.
#pragma once

#include <cstdint>

#include "Korlan.h"

namespace korlan {

/// Converts cbText bytes of UTF-8 at pszText; cbText -1 reads up to and including the
/// terminating NUL, which then counts in the result. With cchOut 0 nothing is written and the
/// number of code units needed is returned. Each maximal ill-formed piece of the input becomes
/// one U+FFFD. Returns the number of code units written (or needed), or 0 when pszText is NULL,
/// cbText is 0 or below -1, or pwszOut cannot hold the whole result.
int32_t Utf8ToUtf16(const char* pszText, int32_t cbText, KorlanChar16* pwszOut, int32_t cchOut);

/// Decodes one character from the bytes [*ppText, pEnd), which must not be empty, and moves
/// *ppText past it. Returns U+FFFD for a maximal ill-formed piece.
uint32_t ReadUtf8Char(const char** ppText, const char* pEnd);

/// Writes the one or two UTF-16 code units of nCodePoint to pwszOut; returns how many.
int32_t EncodeUtf16(uint32_t nCodePoint, KorlanChar16* pwszOut);

} // namespace korlan
