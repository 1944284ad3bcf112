/*
 * Formats a wide log line into a fixed stack buffer and passes it to the callback; a missing
 * callback skips formatting entirely.
 */
#include "sources/log_formatted.h"

#include <cstdarg>

#include "platform/wide_format.h"

namespace korlan {

void LogFormatted(SignVideoLogProc pfnLog, const KorlanChar16* pwszFormat, ...) {
    if (pfnLog == nullptr) {
        return;
    }
    KorlanChar16 awszLine[kLogLineUnits];
    va_list args;
    va_start(args, pwszFormat);
    FormatWideV(awszLine, kLogLineUnits, pwszFormat, args);
    va_end(args);
    pfnLog(awszLine);
}

} // namespace korlan
