#include <gtest/gtest.h>

#include <climits>

#include "Korlan.h"
#include "signature/run_flag.h"

namespace korlan {
namespace {

void ExpectFields(const SVideoSignature& v, const SVideoSignature& expected) {
    EXPECT_EQ(v.pbData, expected.pbData);
    EXPECT_EQ(v.cbData, expected.cbData);
    EXPECT_EQ(v.nWidth, expected.nWidth);
    EXPECT_EQ(v.nHeight, expected.nHeight);
    EXPECT_EQ(v.nDuration, expected.nDuration);
    EXPECT_EQ(v.nStart, expected.nStart);
    EXPECT_EQ(v.nLength, expected.nLength);
}

TEST(SignatureRecord, NullRecordsAreReportedWithOne) {
    EXPECT_EQ(SignVideoInit(nullptr, 0, 10), 1);
    EXPECT_EQ(SignVideoFree(nullptr), 1);
}

// Init prepares fresh memory as it finds it, storing the window untested.
TEST(SignatureRecord, InitClearsEverythingButTheWindow) {
    uint8_t abStale[4];
    SVideoSignature video{abStale, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(SignVideoInit(&video, -30, INT_MIN), 0);
    ExpectFields(video, SVideoSignature{nullptr, 0, 0, 0, 0, -30, INT_MIN});
}

// Free releases the blob (the sanitizer build checks that it is not lost), keeps the rest and
// may be repeated.
TEST(SignatureRecord, FreeReleasesOnlyTheBlob) {
    SVideoSignature video;
    SignVideoInit(&video, 3, 4);
    EXPECT_EQ(SignVideoFree(&video), 0);
    ExpectFields(video, SVideoSignature{nullptr, 0, 0, 0, 0, 3, 4});

    video.pbData = new uint8_t[1540];
    video.cbData = 1540;
    video.nWidth = 640;
    EXPECT_EQ(SignVideoFree(&video), 0);
    ExpectFields(video, SVideoSignature{nullptr, 0, 640, 0, 0, 3, 4});
    EXPECT_EQ(SignVideoFree(&video), 0);
    ExpectFields(video, SVideoSignature{nullptr, 0, 640, 0, 0, 3, 4});

    video.pbData = new uint8_t[0]; // an empty block with cbData 0 is released too
    EXPECT_EQ(SignVideoFree(&video), 0);
    EXPECT_EQ(video.pbData, nullptr);
}

TEST(RunFlag, DisableAndEnableSwitchTheFlag) {
    EXPECT_EQ(g_bEnabled.load(), 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(SignVideoDisable(), 0);
        EXPECT_EQ(g_bEnabled.load(), 0);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(SignVideoEnable(), 0);
        EXPECT_EQ(g_bEnabled.load(), 1);
    }
}

} // namespace
} // namespace korlan
