// SignVideoCalc2 in Korlan.dll computes the very bytes that the Linux build does: its blobs of
// the agreement clips against those the Linux build's test run left in the shared fixture
// folder (ffmpeg_cross_build_linux_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "sources/agreement_clips.h"

namespace korlan::test {
namespace {

class LinuxBlob : public testing::TestWithParam<SAgreementClip> {};

TEST_P(LinuxBlob, IsWhatThisBuildComputes) {
    const SAgreementClip& clip = GetParam();
    const std::string linuxBlob = LinuxBlobPath(clip);
    // The Windows suite also runs on its own, with a fixture folder that no Linux run has
    // written to; the combined test command runs the Linux suite first on the same folder.
    if (!std::filesystem::exists(Utf8Path(linuxBlob))) {
        GTEST_SKIP() << "no blob of the Linux build at " << linuxBlob << ": run the Linux suite first";
    }
    CRecord record(0, 3);
    SCalcReport report;
    ASSERT_EQ(RunCalc(FixturePath(clip.pszFile), &record.video, &report), 1);
    const std::vector<uint8_t> blob = record.Blob();
    const std::vector<uint8_t> expected = ReadFileBytes(linuxBlob);
    ASSERT_EQ(blob.size(), expected.size());
    const auto difference = std::mismatch(blob.begin(), blob.end(), expected.begin()).first;
    EXPECT_TRUE(difference == blob.end()) << "first difference at byte " << (difference - blob.begin());
}

INSTANTIATE_TEST_SUITE_P(Clips, LinuxBlob, testing::ValuesIn(AgreementClips()), AgreementClipName);

} // namespace
} // namespace korlan::test
