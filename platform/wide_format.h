// A small printf-style formatter over UTF-16 code units for the library's log lines. The C
// library's wide printf reads %s and %S the other way round on some platforms, so we use our own.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Korlan.h"

// A UTF-16 string literal of the platform's KorlanChar16 type.
#ifdef _WIN32
#define KORLAN_WIDE(text) L##text
#else
#define KORLAN_WIDE(text) u##text
#endif

namespace korlan {

/// Formats into pwszBuffer, which holds cchBuffer code units (at least 1). Conversions:
/// "%s" a UTF-16 string, "%S" an 8-bit string (read as UTF-8), "%d" an int, "%%" a percent
/// sign; anything else is copied as it stands. A result longer than cchBuffer - 1 code units is
/// cut there (never between the two halves of a surrogate pair). The buffer is always
/// NUL-terminated. Returns the number of code units written before the NUL.
int32_t FormatWideV(KorlanChar16* pwszBuffer, int32_t cchBuffer, const KorlanChar16* pwszFormat, va_list args);
int32_t FormatWide(KorlanChar16* pwszBuffer, int32_t cchBuffer, const KorlanChar16* pwszFormat, ...);

} // namespace korlan
