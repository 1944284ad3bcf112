// A recording that another file replaces (renamed over it, as download and sync programs do)
// between the front end's open and the reader's second open of it, which a window before its
// first key frame needs: neither front end signs the other file in its place. FFmpeg's open is
// interposed in this program, so that the replacement comes at that very moment; Windows'
// sharing rules refuse to rename over an open file.
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <tuple>

extern "C" {
#include <libavformat/avformat.h>
}

#include "front_end_runner.h"
#include "support/scratch_dir.h"

namespace korlan::test {
namespace {

// Renames a replacement over one path when that path is opened for the second time.
class CReplaceOnReopen {
public:
    CReplaceOnReopen(std::string path, std::string replacement) {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_path = std::move(path);
        s_replacement = std::move(replacement);
        s_nOpens = 0;
    }
    ~CReplaceOnReopen() {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_path.clear();
    }
    CReplaceOnReopen(const CReplaceOnReopen&) = delete;
    CReplaceOnReopen& operator=(const CReplaceOnReopen&) = delete;

    int Opens() const {
        std::lock_guard<std::mutex> lock(s_Mutex);
        return s_nOpens;
    }

    // Called by every open in this program, on whatever thread opens.
    static void OnOpen(const char* pszUrl) {
        std::lock_guard<std::mutex> lock(s_Mutex);
        if (s_path.empty() || pszUrl == nullptr || s_path != pszUrl) {
            return;
        }
        if (++s_nOpens == 2) {
            std::filesystem::rename(s_replacement, s_path);
        }
    }

private:
    static inline std::mutex s_Mutex;
    static inline std::string s_path; // empty: nothing is watched
    static inline std::string s_replacement;
    static inline int s_nOpens = 0;
};

} // namespace
} // namespace korlan::test

extern "C" int avformat_open_input(AVFormatContext** ppFormat, const char* pszUrl, const AVInputFormat* pInputFormat,
                                   AVDictionary** ppOptions) {
    using OpenFunction = int (*)(AVFormatContext**, const char*, const AVInputFormat*, AVDictionary**);
    static const auto pfnOpen = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "avformat_open_input"));
    korlan::test::CReplaceOnReopen::OnOpen(pszUrl);
    return pfnOpen(ppFormat, pszUrl, pInputFormat, ppOptions);
}

namespace korlan::test {
namespace {

class ReplacedRecording : public DirectShowCalc,
                          public ::testing::WithParamInterface<std::tuple<EFrontEnd, std::string>> {};

// odd_cut_at_2s.*: the first key frame lies 3 s in, so the window from 1 s is read from the
// file's start. odd_replacement.*: 6 s of another picture, same codec and size, a key frame first.
TEST_P(ReplacedRecording, IsNotSignedInPlaceOfTheFirst) {
    const auto [eFrontEnd, container] = GetParam();
    SScratchDir scratch;
    const std::string recording = scratch.Path("recording." + container);
    const std::string replacement = scratch.Path("replacement." + container);
    std::filesystem::copy_file(FixturePath("odd_cut_at_2s." + container), recording);
    std::filesystem::copy_file(FixturePath("odd_replacement." + container), replacement);
    CReplaceOnReopen replace(recording, replacement);

    CRecord record(1, 4);
    ASSERT_EQ(1, RunFrontEndAt(eFrontEnd, recording, &record.video, &m_Report));
    ASSERT_EQ(2, replace.Opens()) << "the second open is the one that is checked";
    EXPECT_EQ(160, record.video.nWidth);
    EXPECT_EQ(120, record.video.nHeight);
    ASSERT_EQ(4 * 1540, record.video.cbData);
    EXPECT_EQ(std::vector<int32_t>(4, 0), record.Counts());
    if (eFrontEnd == EFrontEnd::Ffmpeg) {
        const WideString line = WidenAscii("[ERROR] [" + recording + "] Could not seek to position.\n");
        EXPECT_EQ(std::vector<WideString>{line}, m_Report.lines);
    }
}

const std::string kContainers[] = {"mp4", "mkv", "avi", "ts"};

INSTANTIATE_TEST_SUITE_P(Files, ReplacedRecording,
                         ::testing::Combine(::testing::Values(EFrontEnd::Ffmpeg, EFrontEnd::DirectShowFast),
                                            ::testing::ValuesIn(kContainers)),
                         [](const ::testing::TestParamInfo<std::tuple<EFrontEnd, std::string>>& info) {
                             return std::string(FrontEndName(std::get<0>(info.param))) + "_" + std::get<1>(info.param);
                         });

class ReplacedRawStream : public DirectShowCalc, public ::testing::WithParamInterface<EFrontEnd> {};

// A raw stream goes back to its start on the demuxer that opened it, which reads the file it
// opened whatever took its name since: it is signed as if nothing had happened.
TEST_P(ReplacedRawStream, IsSignedFromTheFileItOpened) {
    const EFrontEnd eFrontEnd = GetParam();
    CRecord untouched(1, 4);
    ASSERT_EQ(1, RunFrontEnd(eFrontEnd, "odd_cut_at_2s_raw.h264", &untouched.video, &m_Report));

    SScratchDir scratch;
    const std::string recording = scratch.Path("recording.h264");
    const std::string replacement = scratch.Path("replacement.h264");
    std::filesystem::copy_file(FixturePath("odd_cut_at_2s_raw.h264"), recording);
    std::filesystem::copy_file(FixturePath("odd_gop5_raw.h264"), replacement);
    CReplaceOnReopen replace(recording, replacement);
    CRecord record(1, 4);
    ASSERT_EQ(1, RunFrontEndAt(eFrontEnd, recording, &record.video, &m_Report));
    EXPECT_EQ(1, replace.Opens());
    ASSERT_EQ(untouched.video.cbData, record.video.cbData);
    EXPECT_EQ(0, std::memcmp(untouched.video.pbData, record.video.pbData, static_cast<size_t>(record.video.cbData)));
}

INSTANTIATE_TEST_SUITE_P(Files, ReplacedRawStream, ::testing::Values(EFrontEnd::Ffmpeg, EFrontEnd::DirectShowFast),
                         [](const ::testing::TestParamInfo<EFrontEnd>& info) { return FrontEndName(info.param); });

} // namespace
} // namespace korlan::test
