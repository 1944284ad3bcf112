// The window reader's way back to a file's start, on containers whose own seek to the start
// lands a frame late (MPEG-TS) or fails (raw H.264), on recordings cut between key frames, on
// input that cannot be opened twice, and on a file that has grown, shrunk or been replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/file_identity.h"
#include "platform/media_seek.h"
#include "support/scratch_dir.h"

namespace korlan::test {
namespace {

struct SFormatCloser {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, SFormatCloser>;

struct SDictionary {
    SDictionary() { av_dict_set(&p, "scan_all_pmts", "1", 0); }
    ~SDictionary() { av_dict_free(&p); }
    AVDictionary* p = nullptr;
};

// The front end's options.
const SDictionary kOpenOptions;

std::string FixtureFile(const char* pszName) { return std::string(KORLAN_FIXTURE_DIR) + "/" + pszName; }

// Opens pFormat (new, or one with the caller's own I/O) as the front end does.
FormatPtr Open(AVFormatContext* pFormat, const std::string& url) {
    AVDictionary* pOptions = nullptr;
    av_dict_copy(&pOptions, kOpenOptions.p, 0);
    const int nOpen = avformat_open_input(&pFormat, url.c_str(), nullptr, &pOptions);
    av_dict_free(&pOptions);
    if (nOpen < 0 || avformat_find_stream_info(pFormat, nullptr) < 0) {
        avformat_close_input(&pFormat);
    }
    return FormatPtr(pFormat);
}

FormatPtr OpenFixture(const char* pszName) { return Open(nullptr, FixtureFile(pszName)); }

// A file read through the caller's own I/O, from memory: FFmpeg cannot open it again.
class CMemoryInput {
public:
    explicit CMemoryInput(const char* pszName) : m_bytes(ReadFileBytes(FixtureFile(pszName))) {
        constexpr int kBufferSize = 4096;
        auto* pBuffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        m_pIo =
            avio_alloc_context(pBuffer, kBufferSize, 0, this, &CMemoryInput::ReadBytes, nullptr, &CMemoryInput::Seek);
        AVFormatContext* pFormat = avformat_alloc_context();
        pFormat->pb = m_pIo;
        m_pFormat = Open(pFormat, "");
    }
    ~CMemoryInput() {
        m_pFormat.reset();
        if (m_pIo != nullptr) {
            av_freep(&m_pIo->buffer);
        }
        avio_context_free(&m_pIo);
    }
    CMemoryInput(const CMemoryInput&) = delete;
    CMemoryInput& operator=(const CMemoryInput&) = delete;

    AVFormatContext* Format() const { return m_pFormat.get(); }

private:
    static int ReadBytes(void* pOpaque, uint8_t* pBuffer, int nSize) {
        auto* pInput = static_cast<CMemoryInput*>(pOpaque);
        const int64_t llLeft = static_cast<int64_t>(pInput->m_bytes.size()) - pInput->m_llPosition;
        const int n = static_cast<int>(std::min<int64_t>(nSize, llLeft));
        if (n <= 0) {
            return AVERROR_EOF;
        }
        std::memcpy(pBuffer, pInput->m_bytes.data() + pInput->m_llPosition, static_cast<size_t>(n));
        pInput->m_llPosition += n;
        return n;
    }
    static int64_t Seek(void* pOpaque, int64_t llOffset, int nWhence) {
        auto* pInput = static_cast<CMemoryInput*>(pOpaque);
        const auto llSize = static_cast<int64_t>(pInput->m_bytes.size());
        switch (nWhence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE: return llSize;
            case SEEK_SET: break;
            case SEEK_CUR: llOffset += pInput->m_llPosition; break;
            case SEEK_END: llOffset += llSize; break;
            default: return AVERROR(EINVAL);
        }
        if (llOffset < 0 || llOffset > llSize) {
            return AVERROR(EINVAL);
        }
        pInput->m_llPosition = llOffset;
        return llOffset;
    }

    std::vector<uint8_t> m_bytes;
    int64_t m_llPosition = 0;
    AVIOContext* m_pIo = nullptr;
    FormatPtr m_pFormat;
};

// A fixture's name as a test name may have it.
std::string TestName(std::string name) {
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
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
    const std::optional<SFileIdentity> file = IdentifyFile(FixtureFile(GetParam()).c_str());
    FormatPtr pFormat = OpenFixture(GetParam());
    ASSERT_TRUE(pFresh && pFormat);
    const int nStream = av_find_best_stream(pFormat.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(nStream, 0);
    const std::vector<PacketKey> expected =
        PacketsOf(nStream, [&](AVPacket* pPacket) { return av_read_frame(pFresh.get(), pPacket); });
    ASSERT_GT(expected.size(), 100u);

    CWindowReader reader(pFormat.get(), {nStream}, kOpenOptions.p, file);
    auto read = [&](AVPacket* pPacket) { return reader.Read(pPacket); };
    EXPECT_EQ(PacketsOf(nStream, read), expected);
    for (int nRound = 0; nRound < 2; ++nRound) {
        EXPECT_TRUE(reader.Rewind());
        EXPECT_EQ(PacketsOf(nStream, read), expected) << "rewind " << nRound;
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, Rewind,
                         testing::Values("seek_gop10.ts", "seek_two_programs.ts", "seek_gop10.mkv", "seek_gop10.mp4",
                                         "seek_gop10.h264", "seek_open_gop.ts", "odd_cut_at_2s.mp4",
                                         "odd_cut_at_2s.mov", "odd_cut_at_2s.avi", "odd_cut_at_2s.mkv",
                                         "odd_cut_at_2s.flv", "odd_cut_at_2s.ts"),
                         [](const testing::TestParamInfo<const char*>& info) { return TestName(info.param); });

struct SOwnInputCase {
    const char* pszFile;
    bool bCanGetBack;
};

void PrintTo(const SOwnInputCase& c, std::ostream* pOs) { *pOs << c.pszFile; }

class RewindOwnInput : public testing::TestWithParam<SOwnInputCase> {};

// Input that cannot be opened again is sought back when its first packet shows the seek got
// there (a file that starts with a key frame); a cut recording in MP4 cannot be, and the reader
// says so and reads nothing more, rather than read on from wherever the failed seek left it.
TEST_P(RewindOwnInput, SeeksBackWhereItCanAndElseReadsNothingMore) {
    const SOwnInputCase& c = GetParam();
    FormatPtr pFresh = OpenFixture(c.pszFile);
    CMemoryInput input(c.pszFile);
    ASSERT_TRUE(pFresh && input.Format());
    const int nStream = av_find_best_stream(input.Format(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(nStream, 0);
    const std::vector<PacketKey> expected =
        PacketsOf(nStream, [&](AVPacket* pPacket) { return av_read_frame(pFresh.get(), pPacket); });

    CWindowReader reader(input.Format(), {nStream}, kOpenOptions.p);
    auto read = [&](AVPacket* pPacket) { return reader.Read(pPacket); };
    ASSERT_EQ(PacketsOf(nStream, read), expected);
    ASSERT_EQ(c.bCanGetBack, reader.Rewind());
    EXPECT_EQ(PacketsOf(nStream, read), c.bCanGetBack ? expected : std::vector<PacketKey>{});
}

INSTANTIATE_TEST_SUITE_P(Files, RewindOwnInput,
                         testing::Values(SOwnInputCase{"seek_gop10.mp4", true},
                                         SOwnInputCase{"odd_cut_at_2s.mp4", false}),
                         [](const testing::TestParamInfo<SOwnInputCase>& info) {
                             return std::string(info.param.bCanGetBack ? "KeyFrameFirst" : "CutBetweenKeyFrames");
                         });

// What becomes of a recording between the reader's start and its way back to the file's start,
// which opens the file anew.
enum class EFileChange { Grown, Truncated, RewrittenShorter, ReplacedByRename };

struct SFileChangeCase {
    const char* pszFile;
    EFileChange eChange;
};

void PrintTo(const SFileChangeCase& c, std::ostream* pOs) { *pOs << c.pszFile; }

const char* ChangeName(EFileChange e) {
    switch (e) {
        case EFileChange::Grown: return "Grown";
        case EFileChange::Truncated: return "Truncated";
        case EFileChange::RewrittenShorter: return "RewrittenShorter";
        case EFileChange::ReplacedByRename: return "ReplacedByRename";
    }
    return "";
}

class RewindChangedFile : public testing::TestWithParam<SFileChangeCase> {};

// The file that was first opened is read again as it now stands, also when it has grown (a
// recording still being written; its first part, in whole transport packets, is there when the
// reader starts); not when it has become shorter, nor another file in its place, though it holds
// the same bytes.
TEST_P(RewindChangedFile, ReadsOnlyTheFileFirstOpened) {
    const SFileChangeCase& c = GetParam();
    SScratchDir scratch;
    const std::string path = scratch.Path(c.pszFile);
    const std::vector<uint8_t> bytes = ReadFileBytes(FixtureFile(c.pszFile));
    size_t nFirst = bytes.size();
    if (c.eChange == EFileChange::Grown) {
        nFirst = bytes.size() * 6 / 10 / 188 * 188;
    }
    WriteFileBytesInPlace(path, bytes.data(), nFirst, std::ios::trunc);
    const std::optional<SFileIdentity> file = IdentifyFile(path.c_str());
    ASSERT_TRUE(file);
    FormatPtr pFormat = Open(nullptr, path);
    ASSERT_TRUE(pFormat);
    const int nStream = av_find_best_stream(pFormat.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(nStream, 0);
    CWindowReader reader(pFormat.get(), {nStream}, kOpenOptions.p, file);
    auto read = [&](AVPacket* pPacket) { return reader.Read(pPacket); };
    const size_t nFirstPackets = PacketsOf(nStream, read).size();
    ASSERT_GT(nFirstPackets, 100u);

    switch (c.eChange) {
        case EFileChange::Grown:
            // Through another handle, as the recorder writes.
            WriteFileBytesInPlace(path, bytes.data() + nFirst, bytes.size() - nFirst, std::ios::app);
            break;
        case EFileChange::Truncated: std::filesystem::resize_file(path, bytes.size() / 2); break;
        case EFileChange::RewrittenShorter: {
            const std::vector<uint8_t> other = ReadFileBytes(FixtureFile("odd_replacement.mp4"));
            ASSERT_LT(other.size(), bytes.size());
            WriteFileBytesInPlace(path, other.data(), other.size(), std::ios::trunc);
            break;
        }
        case EFileChange::ReplacedByRename: {
            const std::string other = scratch.Path(std::string("other_") + c.pszFile);
            std::filesystem::copy_file(FixtureFile(c.pszFile), other);
            std::filesystem::rename(other, path);
            break;
        }
    }
    const bool bRewinds = c.eChange == EFileChange::Grown;
    std::vector<PacketKey> expected;
    if (bRewinds) {
        FormatPtr pNow = Open(nullptr, path);
        ASSERT_TRUE(pNow);
        expected = PacketsOf(nStream, [&](AVPacket* pPacket) { return av_read_frame(pNow.get(), pPacket); });
        ASSERT_GT(expected.size(), nFirstPackets);
    }
    EXPECT_EQ(bRewinds, reader.Rewind());
    EXPECT_EQ(PacketsOf(nStream, read), expected);
}

const SFileChangeCase kFileChanges[] = {
    {"odd_live_cut.ts", EFileChange::Grown},
    {"odd_live_cut.mp4", EFileChange::Grown},
    {"odd_cut_at_2s.ts", EFileChange::Truncated},
    {"odd_cut_at_2s.mp4", EFileChange::RewrittenShorter},
// Windows' sharing rules keep an open file from being renamed over.
#ifndef _WIN32
    {"odd_cut_at_2s.mkv", EFileChange::ReplacedByRename},
    {"odd_cut_at_2s.mp4", EFileChange::ReplacedByRename},
#endif
};

INSTANTIATE_TEST_SUITE_P(Files, RewindChangedFile, testing::ValuesIn(kFileChanges),
                         [](const testing::TestParamInfo<SFileChangeCase>& info) {
                             return TestName(info.param.pszFile) + "_" + ChangeName(info.param.eChange);
                         });

} // namespace
} // namespace korlan::test
