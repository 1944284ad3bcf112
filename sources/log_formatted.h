// Formats one log line and hands it to the caller's log callback.
#pragma once

#include "Korlan.h"

namespace korlan {

/// Longest log line in code units, the terminating NUL included.
constexpr int kLogLineUnits = 1024;

/// Formats the arguments with FormatWide into a line of at most kLogLineUnits - 1 code units
/// (a longer line is cut and loses its newline) and calls pfnLog with it. Does nothing when
/// pfnLog is NULL.
void LogFormatted(SignVideoLogProc pfnLog, const KorlanChar16* pwszFormat, ...);

} // namespace korlan
