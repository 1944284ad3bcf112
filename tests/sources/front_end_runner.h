// Runs either front end on a fixture, for the tests that hold both to the same behaviour.
#pragma once

#include <ostream>
#include <string>

#include "directshow_test_support.h"

namespace korlan::test {

enum class EFrontEnd { Ffmpeg, DirectShowFast, DirectShowRealTime };

inline const char* FrontEndName(EFrontEnd e) {
    switch (e) {
        case EFrontEnd::Ffmpeg: return "Ffmpeg";
        case EFrontEnd::DirectShowFast: return "DirectShowFast";
        case EFrontEnd::DirectShowRealTime: return "DirectShowRealTime";
    }
    return "";
}

inline void PrintTo(EFrontEnd e, std::ostream* pOs) { *pOs << FrontEndName(e); }

/// SignVideoCalc2 or SignVideoCalc (with or without a clock) on the file at a UTF-8 path; the
/// calling thread has COM (DirectShowCalc).
inline int32_t RunFrontEndAt(EFrontEnd e, const std::string& path, SVideoSignature* pVideo, SCalcReport* pReport) {
    if (e == EFrontEnd::Ffmpeg) {
        return RunCalc(path, pVideo, pReport);
    }
    SDirectShowOptions options;
    options.bFast = e == EFrontEnd::DirectShowFast ? 1 : 0;
    return RunDirectShow(ToUtf16(path), pVideo, pReport, options);
}

/// The same on a fixture.
inline int32_t RunFrontEnd(EFrontEnd e, const std::string& fixture, SVideoSignature* pVideo, SCalcReport* pReport) {
    return RunFrontEndAt(e, FixturePath(fixture), pVideo, pReport);
}

} // namespace korlan::test
