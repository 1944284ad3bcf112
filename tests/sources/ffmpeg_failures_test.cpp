// SignVideoCalc2 on files it cannot use, odd windows and paths beyond ASCII.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "ffmpeg_test_support.h"

namespace korlan::test {
namespace {

// A record that already holds a signature, to show that a failure leaves it as it was.
struct CHeldRecord : CRecord {
    // Gives the record a three-byte heap buffer and the distinct values 11, 12 and 13, so a
    // failing call that writes any field, or frees and replaces the buffer, shows up in
    // ExpectUnchanged.
    CHeldRecord(int32_t nStart, int32_t nLength) : CRecord(nStart, nLength) {
        video.pbData = new uint8_t[3]{7, 8, 9};
        video.cbData = 3;
        video.nWidth = 11;
        video.nHeight = 12;
        video.nDuration = 13;
    }
    // Compares the buffer pointer itself, not its bytes, so a call that reallocates and copies the
    // same bytes back still fails here.
    void ExpectUnchanged(const uint8_t* pbBefore) const {
        EXPECT_EQ(video.pbData, pbBefore);
        EXPECT_EQ(video.cbData, 3);
        EXPECT_EQ(video.nWidth, 11);
        EXPECT_EQ(video.nHeight, 12);
        EXPECT_EQ(video.nDuration, 13);
    }
};

// One unusable input: pwszLine is only the message tail, and the test prepends "[ERROR] [", the
// fixture path and "] " before comparing.
struct SFailureCase {
    const char* pszName;
    const char* pszFile;          // NULL passes no path
    const KorlanChar16* pwszLine; // after "[ERROR] [path] "; NULL for no line
};

// Prints "no path" for the null case, so a parameter dump never streams a null char pointer.
void PrintTo(const SFailureCase& c, std::ostream* pOs) { *pOs << (c.pszFile != nullptr ? c.pszFile : "no path"); }

class UnusableFiles : public testing::TestWithParam<SFailureCase> {};

// Each case runs with a strip path set, so besides result 0 and the untouched record it checks
// that no strip file appears in the scratch folder.
TEST_P(UnusableFiles, GiveResultZeroAndLeaveRecordAndStripAlone) {
    const SFailureCase& c = GetParam();
    SScratchDir folder;
    const WideString stripPath = ToUtf16(folder.Folder() / "strip.jpg");
    CHeldRecord record(0, 2);
    const uint8_t* pbBefore = record.video.pbData;
    SCalcReport report;
    // The null case passes nullptr to RunCalc, not an empty string, so it is the call with no path
    // at all.
    const std::string path = c.pszFile != nullptr ? FixturePath(c.pszFile) : std::string();
    SCalcOptions options;
    options.pwszStripPath = stripPath.c_str();
    EXPECT_EQ(RunCalc(c.pszFile != nullptr ? path.c_str() : nullptr, &record.video, &report, options), 0);
    record.ExpectUnchanged(pbBefore);
    EXPECT_FALSE(std::filesystem::exists(folder.Folder() / "strip.jpg"));
    if (c.pwszLine == nullptr) {
        // The streamed message is only built when the check fails, that is when lines is
        // non-empty, so front() is valid there.
        EXPECT_TRUE(report.lines.empty()) << testing::PrintToString(report.lines.front());
    } else {
        // Exactly one line is expected; a second line or a differently spelt path fails the
        // comparison.
        EXPECT_EQ(report.lines,
                  std::vector<WideString>{KORLAN_WIDE("[ERROR] [") + ToUtf16(path) + KORLAN_WIDE("] ") + c.pwszLine});
    }
}

// Missing, RandomBytes and TruncatedMp4 must fail silently, while AudioOnly and NoDecoder each log
// one line; test names come from pszName.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableFiles,
    testing::Values(SFailureCase{"NoPath", nullptr, nullptr}, SFailureCase{"Missing", "no_such_file.mp4", nullptr},
                    SFailureCase{"RandomBytes", "random.bin", nullptr},
                    SFailureCase{"AudioOnly", "audio_only.m4a", KORLAN_WIDE("Could not find video stream.\n")},
                    SFailureCase{"NoDecoder", "no_decoder.nut", KORLAN_WIDE("Could not find decoder (0).\n")},
                    // Cut before its index: the container cannot be opened.
                    SFailureCase{"TruncatedMp4", "truncated.mp4", nullptr}),
    [](const testing::TestParamInfo<SFailureCase>& info) { return std::string(info.param.pszName); });

// The 3-second window of a cut transport stream still gives result 1: the first second is about
// full, the second partly filled, the third empty.
TEST(TruncatedFiles, StoreWhatWasThere) {
    CRecord record(0, 3);
    SCalcReport report;
    ASSERT_EQ(RunCalc(FixturePath("truncated.ts"), &record.video, &report), 1);
    ASSERT_EQ(record.Seconds(), 3);
    EXPECT_NEAR(record.Count(0), 25, 1);
    EXPECT_GT(record.Count(1), 0);
    EXPECT_LT(record.Count(1), 25);
    EXPECT_EQ(record.Count(2), 0);
}

// A decoder error stops the reading but not the call: result 1, one logged line, and the frames
// before the error stay counted.
TEST(TruncatedFiles, ShortPacketStopsTheReadingWithALogLine) {
    CRecord record(0, 2);
    SCalcReport report;
    const std::string path = FixturePath("truncated_nv12.nut");
    ASSERT_EQ(RunCalc(path, &record.video, &report), 1);
    EXPECT_EQ(report.lines,
              std::vector<WideString>{KORLAN_WIDE("[ERROR] [") + ToUtf16(path) +
                                      KORLAN_WIDE("] Error sending packet to decoder (Invalid argument)\n")});
    ASSERT_EQ(record.Seconds(), 2);
    EXPECT_GT(record.Count(0), 20);
    EXPECT_EQ(record.Count(1), 0);
}

// -1, one past the 1394469 that the memory test uses as its longest window, and INT32_MIN are all
// refused with result 0, no log line and no strip; a fresh folder per length keeps each strip
// check independent.
TEST(WindowLength, OutsideTheBlobLimitsIsRefusedBeforeAnything) {
    for (const int32_t nLength : {-1, 1394470, INT32_MIN}) {
        SScratchDir folder;
        const WideString stripPath = ToUtf16(folder.Folder() / "strip.jpg");
        CHeldRecord record(0, nLength);
        const uint8_t* pbBefore = record.video.pbData;
        SCalcReport report;
        SCalcOptions options;
        options.pwszStripPath = stripPath.c_str();
        EXPECT_EQ(RunCalc(FixturePath("h264.mp4"), &record.video, &report, options), 0) << nLength;
        record.ExpectUnchanged(pbBefore);
        EXPECT_TRUE(report.lines.empty());
        EXPECT_FALSE(std::filesystem::exists(folder.Folder() / "strip.jpg"));
    }
}

// The first call has a cancel flag but no record, the second a record but no cancel flag; both
// give 0 and the record's buffer stays null.
TEST(Arguments, MissingRecordOrCancelFlagIsRefused) {
    CRecord record(0, 1);
    const int32_t bCancel = 0;
    const std::string path = FixturePath("h264.mp4");
    EXPECT_EQ(SignVideoCalc2(path.c_str(), nullptr, nullptr, nullptr, nullptr, &bCancel, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(
        SignVideoCalc2(path.c_str(), &record.video, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(record.video.pbData, nullptr);
}

// The strip name holds Latin, CJK and a character outside the Basic Multilingual Plane, so its
// UTF-16 form needs a surrogate pair, while the video path is given in UTF-8.
TEST(NonAsciiPaths, OpenFromUtf8AndWriteTheStripAtAUtf16Path) {
    SScratchDir folder;
    const std::filesystem::path strip = folder.Folder() / Utf8Path(u8"aperçu_預覽_😀.jpg");
    const WideString stripPath = ToUtf16(strip);
    CRecord record(0, 2);
    SCalcReport report;
    SCalcOptions options;
    options.pwszStripPath = stripPath.c_str();
    ASSERT_EQ(RunCalc(FixturePath(u8"vidéo_日本語.mp4"), &record.video, &report, options), 1);
    EXPECT_EQ(record.Counts(), (std::vector<int32_t>{25, 25}));
    EXPECT_TRUE(std::filesystem::exists(strip));
}

TEST(NonAsciiPaths, AppearInUtf16InLogLines) {
    SScratchDir folder;
    const std::filesystem::path copy = folder.Folder() / Utf8Path(u8"sön_音_😀.m4a");
    // The copy of the audio-only fixture fails with a known message, so only the spelling of its
    // non-ASCII path is under test.
    std::filesystem::copy_file(Utf8Path(FixturePath("audio_only.m4a")), copy);
    CRecord record(0, 1);
    SCalcReport report;
    EXPECT_EQ(RunCalc(copy.u8string(), &record.video, &report), 0);
    // The folder as the path object spells it (its separator is the platform's), the name in
    // UTF-16 written out here: U+1F600 takes a surrogate pair.
    const WideString expected = KORLAN_WIDE("[ERROR] [") + ToUtf16(folder.Folder() / "") +
                                KORLAN_WIDE("s\u00F6n_\u97F3_\xD83D\xDE00.m4a] Could not find video stream.\n");
    EXPECT_EQ(report.lines, std::vector<WideString>{expected});
}

} // namespace
} // namespace korlan::test
