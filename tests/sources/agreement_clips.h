// The clips of tests/fixtures/fixtures_agreement.sh, which both builds and both front ends read:
// 3 s at 25 frames a second, 16:9, standing still from 1.52 s to 2.48 s.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sources/ffmpeg_test_support.h"

namespace korlan::test {

struct SAgreementClip {
    const char* pszName;
    const char* pszFile;
    int32_t nWidth, nHeight;
    bool bHasDuration; // a raw stream has none: what a front end reports then is an estimate
    // How far the system's DirectShow may be from SignVideoCalc2: SignVideoDiff (shift bound 1)
    // of the signatures, and the largest difference of the thumbnails' coarse colour grids.
    // Wine converts HD video with the HD matrix, FFmpeg's scaler an untagged one with the SD one.
    double dMaxSignatureDiff;
    double dMaxThumbnailDiff;
};

inline const std::vector<SAgreementClip>& AgreementClips() {
    static const std::vector<SAgreementClip> clips = {
        {"H264", "agree_h264.mp4", 640, 360, true, 2.0, 16.0},
        {"Hevc", "agree_hevc.mp4", 640, 360, true, 2.0, 16.0},
        {"Vp9", "agree_vp9.webm", 640, 360, true, 2.0, 16.0},
        {"MjpegAvi", "agree_mjpeg.avi", 640, 360, true, 2.0, 16.0},
        {"RawH264", "agree_raw.h264", 640, 360, false, 2.0, 16.0},
        {"Untagged1080p", "agree_1080p.mp4", 1920, 1080, true, 40.0, 48.0},
    };
    return clips;
}

inline void PrintTo(const SAgreementClip& clip, std::ostream* pOs) { *pOs << clip.pszFile; }

inline std::string AgreementClipName(const ::testing::TestParamInfo<SAgreementClip>& info) {
    return info.param.pszName;
}

/// Where the Linux build's test run leaves SignVideoCalc2's blob of a clip (the whole clip as
/// its window), for the Windows build's run that follows it on the same fixture folder.
inline std::string LinuxBlobPath(const SAgreementClip& clip) {
    return FixturePath(std::string(clip.pszFile) + ".linux-blob");
}

} // namespace korlan::test
