// A recording that changes between the front end's open and the reader's second open of it,
// which a window before its first key frame needs: another file renamed over it (as download
// and sync programs do), the recording still being written, rewritten shorter, or a FIFO in its
// place. Neither front end signs another file in its place, nor waits on a FIFO, and both follow
// a recording as it grows. FFmpeg's open and seek are interposed in this program, so that each
// change comes at its very moment; Windows' sharing rules refuse to rename over an open file.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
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

// Changes one path at the second open of it, or at the first seek of a demuxer reading it.
class CChangeFile {
public:
    enum class EWhen { SecondOpen, FirstSeek };

    CChangeFile(std::string path, EWhen eWhen, std::function<void()> change) {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_path = std::move(path);
        s_eWhen = eWhen;
        s_change = std::move(change);
        s_nOpens = 0;
        s_nSeeks = 0;
    }
    ~CChangeFile() {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_path.clear();
        s_change = nullptr;
    }
    CChangeFile(const CChangeFile&) = delete;
    CChangeFile& operator=(const CChangeFile&) = delete;

    int Opens() const {
        std::lock_guard<std::mutex> lock(s_Mutex);
        return s_nOpens;
    }

    // Called by every open and seek in this program, on whatever thread opens or seeks.
    static void OnOpen(const char* pszUrl) {
        std::lock_guard<std::mutex> lock(s_Mutex);
        if (Watches(pszUrl) && ++s_nOpens == 2 && s_eWhen == EWhen::SecondOpen) {
            s_change();
        }
    }
    static void OnSeek(const AVFormatContext* pFormat) {
        std::lock_guard<std::mutex> lock(s_Mutex);
        if (pFormat != nullptr && Watches(pFormat->url) && ++s_nSeeks == 1 && s_eWhen == EWhen::FirstSeek) {
            s_change();
        }
    }

private:
    static bool Watches(const char* pszUrl) { return !s_path.empty() && pszUrl != nullptr && s_path == pszUrl; }

    static inline std::mutex s_Mutex;
    static inline std::string s_path; // empty: nothing is watched
    static inline EWhen s_eWhen = EWhen::SecondOpen;
    static inline std::function<void()> s_change;
    static inline int s_nOpens = 0;
    static inline int s_nSeeks = 0;
};

} // namespace
} // namespace korlan::test

extern "C" int avformat_open_input(AVFormatContext** ppFormat, const char* pszUrl, const AVInputFormat* pInputFormat,
                                   AVDictionary** ppOptions) {
    using OpenFunction = int (*)(AVFormatContext**, const char*, const AVInputFormat*, AVDictionary**);
    static const auto pfnOpen = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "avformat_open_input"));
    korlan::test::CChangeFile::OnOpen(pszUrl);
    return pfnOpen(ppFormat, pszUrl, pInputFormat, ppOptions);
}

extern "C" int avformat_seek_file(AVFormatContext* pFormat, int nStream, int64_t llMin, int64_t llTarget, int64_t llMax,
                                  int nFlags) {
    using SeekFunction = int (*)(AVFormatContext*, int, int64_t, int64_t, int64_t, int);
    static const auto pfnSeek = reinterpret_cast<SeekFunction>(dlsym(RTLD_NEXT, "avformat_seek_file"));
    korlan::test::CChangeFile::OnSeek(pFormat);
    return pfnSeek(pFormat, nStream, llMin, llTarget, llMax, nFlags);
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
    CChangeFile replace(recording, CChangeFile::EWhen::SecondOpen,
                        [&] { std::filesystem::rename(replacement, recording); });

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
    CChangeFile replace(recording, CChangeFile::EWhen::SecondOpen,
                        [&] { std::filesystem::rename(replacement, recording); });
    CRecord record(1, 4);
    ASSERT_EQ(1, RunFrontEndAt(eFrontEnd, recording, &record.video, &m_Report));
    EXPECT_EQ(1, replace.Opens());
    ASSERT_EQ(untouched.video.cbData, record.video.cbData);
    EXPECT_EQ(0, std::memcmp(untouched.video.pbData, record.video.pbData, static_cast<size_t>(record.video.cbData)));
}

INSTANTIATE_TEST_SUITE_P(Files, ReplacedRawStream, ::testing::Values(EFrontEnd::Ffmpeg, EFrontEnd::DirectShowFast),
                         [](const ::testing::TestParamInfo<EFrontEnd>& info) { return FrontEndName(info.param); });

// A recording as a capture writes it, and a window that reads it from its start: cut between
// key frames (the first key frame lies 3 s in), or uncut with the window inside the first 5-s
// group of pictures. The replacement is another clip that the same demuxer reads, shorter than
// the part of the recording on disk.
struct SLiveCase {
    const char* pszRecording;
    int32_t nStart;
    int32_t nLength;
    const char* pszReplacement;
};

void PrintTo(const SLiveCase& c, std::ostream* pOs) { *pOs << c.pszRecording; }

const SLiveCase kLiveCases[] = {
    {"odd_live_cut.ts", 1, 4, "odd_replacement.ts"},
    {"odd_live_cut.mkv", 1, 4, "odd_replacement.mkv"},
    {"odd_live_cut.mp4", 1, 4, "odd_replacement.mp4"},
    {"odd_live_gop5.ts", 2, 3, "odd_replacement.ts"},
};

std::string LiveCaseName(const SLiveCase& c) {
    std::string name = c.pszRecording;
    for (char& ch : name) {
        if (ch == '.') ch = '_';
    }
    return name;
}

// What is on disk when the call starts: the recording's first 70 % (in whole transport packets),
// which holds the window and some seconds after it.
size_t PrefixSize(const SLiveCase& c, size_t nRecording) {
    const size_t nPrefix = nRecording * 7 / 10;
    return std::string(c.pszRecording).find(".ts") != std::string::npos ? nPrefix - nPrefix % 188 : nPrefix;
}

// Runs the front end on a thread of its own that has COM. A call still running after a generous
// while fails the test rather than hold up the suite: a FIFO it waits on is then opened from the
// other end, which lets it go.
int32_t RunBounded(EFrontEnd eFrontEnd, const std::string& path, SVideoSignature* pVideo, SCalcReport* pReport) {
    std::future<int32_t> call = std::async(std::launch::async, [&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        const int32_t nResult = RunFrontEndAt(eFrontEnd, path, pVideo, pReport);
        CoUninitialize();
        return nResult;
    });
    if (call.wait_for(std::chrono::minutes(5)) == std::future_status::timeout) {
        ADD_FAILURE() << "the call has not returned: it waits to open a FIFO";
        const int nFifo = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (nFifo >= 0) close(nFifo);
    }
    return call.get();
}

class GrowingRecording : public DirectShowCalc,
                         public ::testing::WithParamInterface<std::tuple<EFrontEnd, SLiveCase>> {};

// The rest of the recording is written between the first open and the second: the window is
// signed as from the part that was there.
TEST_P(GrowingRecording, IsFollowed) {
    const auto [eFrontEnd, c] = GetParam();
    const std::vector<uint8_t> bytes = ReadFileBytes(FixturePath(c.pszRecording));
    const size_t nPrefix = PrefixSize(c, bytes.size());
    SScratchDir scratch;
    const std::string extension = std::filesystem::path(c.pszRecording).extension().string();
    const std::string untouchedPath = scratch.Path("untouched" + extension);
    WriteFileBytesInPlace(untouchedPath, bytes.data(), nPrefix, std::ios::trunc);
    CRecord untouched(c.nStart, c.nLength);
    ASSERT_EQ(1, RunBounded(eFrontEnd, untouchedPath, &untouched.video, &m_Report));
    ASSERT_GT(untouched.Frames(), 0);

    const std::string recording = scratch.Path("recording" + extension);
    WriteFileBytesInPlace(recording, bytes.data(), nPrefix, std::ios::trunc);
    CChangeFile grow(recording, CChangeFile::EWhen::SecondOpen, [&] {
        WriteFileBytesInPlace(recording, bytes.data() + nPrefix, bytes.size() - nPrefix, std::ios::app);
    });
    CRecord record(c.nStart, c.nLength);
    ASSERT_EQ(1, RunBounded(eFrontEnd, recording, &record.video, &m_Report));
    ASSERT_EQ(2, grow.Opens()) << "the window is read from the file's start, opened again";
    EXPECT_EQ(untouched.video.nWidth, record.video.nWidth);
    EXPECT_EQ(untouched.video.nHeight, record.video.nHeight);
    EXPECT_EQ(untouched.Blob(), record.Blob());
}

enum class ELiveChange { RewrittenShorter, FifoInItsPlace };

const char* ChangeName(ELiveChange e) {
    return e == ELiveChange::RewrittenShorter ? "RewrittenShorter" : "FifoInItsPlace";
}

void PrintTo(ELiveChange e, std::ostream* pOs) { *pOs << ChangeName(e); }

class ChangedRecording : public DirectShowCalc,
                         public ::testing::WithParamInterface<std::tuple<EFrontEnd, SLiveCase, ELiveChange>> {};

// Rewritten in place with a shorter clip at the second open (so that only the look after it can
// tell), or a FIFO in its place before the reader decides to open it again: neither is read, and
// the call ends as when nothing gets back to the file's start.
TEST_P(ChangedRecording, IsNotReadAgain) {
    const auto [eFrontEnd, c, eChange] = GetParam();
    const std::vector<uint8_t> bytes = ReadFileBytes(FixturePath(c.pszRecording));
    const size_t nPrefix = PrefixSize(c, bytes.size());
    const std::vector<uint8_t> replacement = ReadFileBytes(FixturePath(c.pszReplacement));
    ASSERT_LT(replacement.size(), nPrefix);
    SScratchDir scratch;
    const std::string recording =
        scratch.Path("recording" + std::filesystem::path(c.pszRecording).extension().string());
    WriteFileBytesInPlace(recording, bytes.data(), nPrefix, std::ios::trunc);

    bool bChanged = false;
    auto rewrite = [&] {
        WriteFileBytesInPlace(recording, replacement.data(), replacement.size(), std::ios::trunc);
        bChanged = true;
    };
    // The demuxer that has the recording open keeps reading it under its new name.
    auto fifo = [&] {
        std::filesystem::rename(recording, recording + ".moved");
        bChanged = mkfifo(recording.c_str(), 0600) == 0;
    };
    const bool bFifo = eChange == ELiveChange::FifoInItsPlace;
    CChangeFile change(recording, bFifo ? CChangeFile::EWhen::FirstSeek : CChangeFile::EWhen::SecondOpen,
                       bFifo ? std::function<void()>(fifo) : std::function<void()>(rewrite));

    CRecord record(c.nStart, c.nLength);
    ASSERT_EQ(1, RunBounded(eFrontEnd, recording, &record.video, &m_Report));
    ASSERT_TRUE(bChanged);
    EXPECT_EQ(bFifo ? 1 : 2, change.Opens());
    EXPECT_EQ(160, record.video.nWidth);
    EXPECT_EQ(120, record.video.nHeight);
    ASSERT_EQ(c.nLength * 1540, record.video.cbData);
    EXPECT_EQ(std::vector<int32_t>(static_cast<size_t>(c.nLength), 0), record.Counts());
    if (eFrontEnd == EFrontEnd::Ffmpeg) {
        const WideString line = WidenAscii("[ERROR] [" + recording + "] Could not seek to position.\n");
        EXPECT_EQ(std::vector<WideString>{line}, m_Report.lines);
    }
}

const EFrontEnd kFrontEnds[] = {EFrontEnd::Ffmpeg, EFrontEnd::DirectShowFast};

INSTANTIATE_TEST_SUITE_P(Files, GrowingRecording,
                         ::testing::Combine(::testing::ValuesIn(kFrontEnds), ::testing::ValuesIn(kLiveCases)),
                         [](const ::testing::TestParamInfo<std::tuple<EFrontEnd, SLiveCase>>& info) {
                             return std::string(FrontEndName(std::get<0>(info.param))) + "_" +
                                    LiveCaseName(std::get<1>(info.param));
                         });

INSTANTIATE_TEST_SUITE_P(Files, ChangedRecording,
                         ::testing::Combine(::testing::ValuesIn(kFrontEnds), ::testing::ValuesIn(kLiveCases),
                                            ::testing::Values(ELiveChange::RewrittenShorter,
                                                              ELiveChange::FifoInItsPlace)),
                         [](const ::testing::TestParamInfo<std::tuple<EFrontEnd, SLiveCase, ELiveChange>>& info) {
                             return std::string(FrontEndName(std::get<0>(info.param))) + "_" +
                                    LiveCaseName(std::get<1>(info.param)) + "_" + ChangeName(std::get<2>(info.param));
                         });

} // namespace
} // namespace korlan::test
