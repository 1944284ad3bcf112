// Small helpers shared by the files of the DirectShow front end.
#pragma once

#include "Korlan.h"
#include "sources/log_formatted.h"

namespace korlan {

/// Releases p when it is set and leaves it NULL.
template <class T>
void SafeRelease(T*& p) {
    if (p != nullptr) {
        p->Release();
        p = nullptr;
    }
}

/// Logs a fixed line from a catch block: a log callback that throws again must not take the
/// cleanup that follows with it.
inline void LogQuietly(SignVideoLogProc pfnLog, const KorlanChar16* pwszLine) noexcept {
    try {
        LogFormatted(pfnLog, pwszLine);
    } catch (...) {}
}

} // namespace korlan
