// SignVideoCalc2's blobs of the agreement clips, left in the fixture folder for the Windows
// build's test run, which must compute the same bytes (ffmpeg_cross_build_windows_test.cpp).
#include <gtest/gtest.h>

#include "sources/agreement_clips.h"

namespace korlan::test {
namespace {

class LinuxBlob : public testing::TestWithParam<SAgreementClip> {};

TEST_P(LinuxBlob, IsTheSameOnEveryRunAndIsLeftForTheWindowsBuild) {
    const SAgreementClip& clip = GetParam();
    CRecord first(0, 3);
    CRecord second(0, 3);
    SCalcReport report;
    ASSERT_EQ(RunCalc(FixturePath(clip.pszFile), &first.video, &report), 1);
    ASSERT_EQ(RunCalc(FixturePath(clip.pszFile), &second.video, &report), 1);
    ASSERT_EQ(first.video.cbData, 3 * 1540);
    EXPECT_EQ(first.Frames(), 75) << testing::PrintToString(first.Counts());
    ASSERT_EQ(first.Blob(), second.Blob()) << "a blob that changes between runs says nothing across builds";

    WriteFileBytes(LinuxBlobPath(clip), first.Blob());
    EXPECT_EQ(ReadFileBytes(LinuxBlobPath(clip)), first.Blob());
}

INSTANTIATE_TEST_SUITE_P(Clips, LinuxBlob, testing::ValuesIn(AgreementClips()), AgreementClipName);

} // namespace
} // namespace korlan::test
