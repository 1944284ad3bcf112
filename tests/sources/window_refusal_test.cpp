// Windows that no signature can cover: a start before the file, a length below 0 or beyond
// the blob's limit. A record may hold them; both front ends refuse them at once.
#include <tuple>

#include "front_end_runner.h"
#include "signature/blob_layout.h"

namespace korlan::test {
namespace {

struct SRefusedWindow {
    const char* pszName;
    int32_t nStart;
    int32_t nLength;
};

void PrintTo(const SRefusedWindow& w, std::ostream* pOs) { *pOs << w.nStart << " + " << w.nLength << " s"; }

class RefusedWindows : public DirectShowCalc,
                       public ::testing::WithParamInterface<std::tuple<EFrontEnd, SRefusedWindow>> {};

TEST_P(RefusedWindows, AreRefusedBeforeAnythingIsOpenedOrLogged) {
    const auto [eFrontEnd, window] = GetParam();
    CRecord record(window.nStart, window.nLength);
    GiveOldBlob(&record.video);
    record.video.nWidth = 11;
    record.video.nHeight = 12;
    record.video.nDuration = 13;
    const uint8_t* pbOld = record.video.pbData;
    // 3 s: a graph left without a stop position would play it all.
    EXPECT_EQ(0, RunFrontEnd(eFrontEnd, kVideoOnly, &record.video, &m_Report));
    EXPECT_TRUE(m_Report.lines.empty()) << testing::PrintToString(m_Report.lines);
    EXPECT_TRUE(m_Report.progress.empty());
    EXPECT_EQ(11, record.video.nWidth);
    EXPECT_EQ(12, record.video.nHeight);
    EXPECT_EQ(13, record.video.nDuration);
    if (eFrontEnd == EFrontEnd::Ffmpeg) {
        // A failure before the decoder is open leaves the record as it was.
        EXPECT_EQ(pbOld, record.video.pbData);
        EXPECT_EQ(1540, record.video.cbData);
    } else {
        // SignVideoCalc gives up the old signature on every failure after the path.
        EXPECT_EQ(nullptr, record.video.pbData);
        EXPECT_EQ(0, record.video.cbData);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, RefusedWindows,
    ::testing::Combine(::testing::Values(EFrontEnd::Ffmpeg, EFrontEnd::DirectShowFast, EFrontEnd::DirectShowRealTime),
                       ::testing::Values(SRefusedWindow{"StartBeforeTheFile", -2, 5},
                                         SRefusedWindow{"EmptyWindowBeforeTheFile", -1, 0},
                                         SRefusedWindow{"LowestStart", INT32_MIN, 1},
                                         SRefusedWindow{"NegativeLength", 0, -1},
                                         SRefusedWindow{"LowestLength", 0, INT32_MIN},
                                         SRefusedWindow{"LengthBeyondTheBlob", 0, kMaxSignatureSeconds + 1})),
    [](const ::testing::TestParamInfo<std::tuple<EFrontEnd, SRefusedWindow>>& info) {
        return std::string(FrontEndName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).pszName;
    });

} // namespace
} // namespace korlan::test
