// Helpers of the FFmpeg front end tests: running SignVideoCalc2 on a fixture, collecting its
// log lines and progress, and reading the cells of the stored blob.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Korlan.h"
#include "sources/wide_paths.h"
#include "support/scratch_dir.h"

namespace korlan::test {

inline std::string FixturePath(const std::string& name) { return std::string(KORLAN_FIXTURE_DIR) + "/" + name; }

/// What one call reported. Log lines and progress are collected per thread, since the
/// callbacks run on the calling thread and carry no pointer of ours (the log callback).
struct SCalcReport {
    std::vector<WideString> lines;
    std::vector<double> progress;
};

inline thread_local SCalcReport* t_pReport = nullptr;

inline void KORLAN_CALL CollectLogLine(const KorlanChar16* pwszLine) {
    if (t_pReport != nullptr) t_pReport->lines.emplace_back(pwszLine);
}

inline void KORLAN_CALL CollectProgress(void* pUser, double dFraction) {
    static_cast<SCalcReport*>(pUser)->progress.push_back(dFraction);
}

struct SCalcOptions {
    const KorlanChar16* pwszStripPath = nullptr;
    const int32_t* pbCancel = nullptr; // a cleared flag of our own when NULL
    SignVideoProgressProc pfnProgress = CollectProgress;
    void* pUser = nullptr; // the report when NULL
};

/// Runs SignVideoCalc2 on pVideo (whose window the caller set) and collects what it reported.
inline int32_t RunCalc(const char* pszPath, SVideoSignature* pVideo, SCalcReport* pReport,
                       const SCalcOptions& options = {}) {
    const int32_t bNoCancel = 0;
    t_pReport = pReport;
    const int32_t nResult =
        SignVideoCalc2(pszPath, pVideo, options.pwszStripPath, nullptr, nullptr,
                       options.pbCancel != nullptr ? options.pbCancel : &bNoCancel, options.pfnProgress,
                       options.pUser != nullptr ? options.pUser : pReport, CollectLogLine);
    t_pReport = nullptr;
    return nResult;
}

inline int32_t RunCalc(const std::string& path, SVideoSignature* pVideo, SCalcReport* pReport,
                       const SCalcOptions& options = {}) {
    return RunCalc(path.c_str(), pVideo, pReport, options);
}

/// A record that frees its blob when it goes.
struct CRecord {
    SVideoSignature video{};
    CRecord(int32_t nStart, int32_t nLength) { SignVideoInit(&video, nStart, nLength); }
    ~CRecord() { SignVideoFree(&video); }
    CRecord(const CRecord&) = delete;
    CRecord& operator=(const CRecord&) = delete;

    int32_t Seconds() const { return video.cbData / 1540; }
    int32_t Cell(int32_t nPlane, int32_t nSecond, int32_t nCell) const {
        int32_t n = 0;
        std::memcpy(&n, video.pbData + 4 * (static_cast<int64_t>(nPlane) * 64 * Seconds() + nSecond * 64 + nCell), 4);
        return n;
    }
    int32_t Count(int32_t nSecond) const {
        int32_t n = 0;
        std::memcpy(&n, video.pbData + 4 * (static_cast<int64_t>(384) * Seconds() + nSecond), 4);
        return n;
    }
    std::vector<int32_t> Counts() const {
        std::vector<int32_t> counts;
        for (int32_t s = 0; s < Seconds(); ++s) counts.push_back(Count(s));
        return counts;
    }
    int32_t Frames() const {
        int32_t n = 0;
        for (int32_t s = 0; s < Seconds(); ++s) n += Count(s);
        return n;
    }
    std::vector<uint8_t> Blob() const { return std::vector<uint8_t>(video.pbData, video.pbData + video.cbData); }
};

/// SignVideoDiff of two signatures with a shift bound of 1 second; -1 when it refuses them.
inline double DiffWithShiftOne(const SVideoSignature& a, const SVideoSignature& b) {
    double dDiff = -1.0;
    SignVideoDiff(&a, &b, &dDiff, nullptr, 1);
    return dDiff;
}

/// Planes of the blob, in their order.
enum EPlane : int32_t { kNormR, kNormG, kNormB, kMeanR, kMeanG, kMeanB };

} // namespace korlan::test
