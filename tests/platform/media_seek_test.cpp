// The window reader's way back to a file's start, on containers whose own seek to the start
// lands a frame late (MPEG-TS) or fails (raw H.264).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/media_seek.h"

namespace korlan::test {
namespace {

struct SFormatCloser {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, SFormatCloser>;

FormatPtr OpenFixture(const char* pszName) {
    const std::string path = std::string(KORLAN_FIXTURE_DIR) + "/" + pszName;
    AVFormatContext* pFormat = nullptr;
    AVDictionary* pOptions = nullptr;
    av_dict_set(&pOptions, "scan_all_pmts", "1", 0);
    const int nOpen = avformat_open_input(&pFormat, path.c_str(), nullptr, &pOptions);
    av_dict_free(&pOptions);
    if (nOpen < 0 || avformat_find_stream_info(pFormat, nullptr) < 0) {
        avformat_close_input(&pFormat);
    }
    return FormatPtr(pFormat);
}

using PacketKey = std::tuple<int64_t, int64_t, int, int>; // pts, dts, size, flags

// The packets of one stream that a reader gives until the end of the file.
template <class TRead>
std::vector<PacketKey> PacketsOf(int nStream, TRead read) {
    std::vector<PacketKey> keys;
    AVPacket* pPacket = av_packet_alloc();
    while (read(pPacket) >= 0) {
        if (pPacket->stream_index == nStream) {
            keys.emplace_back(pPacket->pts, pPacket->dts, pPacket->size, pPacket->flags);
        }
        av_packet_unref(pPacket);
    }
    av_packet_free(&pPacket);
    return keys;
}

class Rewind : public testing::TestWithParam<const char*> {};

TEST_P(Rewind, AfterTheEndGivesThePacketsOfAFreshlyOpenedFile) {
    FormatPtr pFresh = OpenFixture(GetParam());
    FormatPtr pFormat = OpenFixture(GetParam());
    ASSERT_TRUE(pFresh && pFormat);
    const int nStream = av_find_best_stream(pFormat.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(nStream, 0);
    const std::vector<PacketKey> expected =
        PacketsOf(nStream, [&](AVPacket* pPacket) { return av_read_frame(pFresh.get(), pPacket); });
    ASSERT_GT(expected.size(), 100u);

    CWindowReader reader(pFormat.get(), {nStream});
    auto read = [&](AVPacket* pPacket) { return reader.Read(pPacket); };
    EXPECT_EQ(PacketsOf(nStream, read), expected);
    for (int nRound = 0; nRound < 2; ++nRound) {
        reader.Rewind();
        EXPECT_EQ(PacketsOf(nStream, read), expected) << "rewind " << nRound;
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, Rewind,
                         testing::Values("seek_gop10.ts", "seek_two_programs.ts", "seek_gop10.mkv", "seek_gop10.mp4",
                                         "seek_gop10.h264", "seek_open_gop.ts"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

} // namespace
} // namespace korlan::test
