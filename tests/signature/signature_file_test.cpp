#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <vector>

#include "Korlan.h"
#include "support/scratch_dir.h"
#include "support/wide_string.h"

namespace korlan {
namespace {

using test::ReadFileBytes;
using test::SScratchDir;
using test::WideString;
using test::WriteFileBytes;

std::vector<uint8_t> Pattern(size_t cb, uint8_t nSeed) {
    std::vector<uint8_t> bytes(cb);
    for (size_t i = 0; i < cb; ++i) bytes[i] = static_cast<uint8_t>(nSeed + i * 7);
    return bytes;
}

// A record whose blob the library may release, as after a computation.
SVideoSignature RecordWithBlob(const std::vector<uint8_t>& blob, int32_t nWidth, int32_t nHeight, int32_t nDuration) {
    SVideoSignature video;
    SignVideoInit(&video, 5, 6);
    video.pbData = new uint8_t[blob.size()];
    std::memcpy(video.pbData, blob.data(), blob.size());
    video.cbData = static_cast<int32_t>(blob.size());
    video.nWidth = nWidth;
    video.nHeight = nHeight;
    video.nDuration = nDuration;
    return video;
}

std::vector<uint8_t> HeaderBytes(int32_t nHeight, int32_t nWidth, int32_t nDuration) {
    std::vector<uint8_t> bytes(12);
    std::memcpy(&bytes[0], &nHeight, 4);
    std::memcpy(&bytes[4], &nWidth, 4);
    std::memcpy(&bytes[8], &nDuration, 4);
    return bytes;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SignatureFile : public testing::Test {
protected:
    SScratchDir m_dir;
};

// Height, width and duration, then the blob; over a longer file, nothing of it stays.
TEST_F(SignatureFile, SaveWritesHeaderThenBlobAndTruncates) {
    const std::vector<uint8_t> blob = Pattern(1540, 3);
    SVideoSignature video = RecordWithBlob(blob, 1920, 1080, 60);
    WriteFileBytes(m_dir.Path("a.sig"), std::vector<uint8_t>(5000, 0xFF));

    EXPECT_EQ(SignVideoSave(&video, m_dir.WidePath("a.sig").c_str()), 1);
    const std::vector<uint8_t> file = ReadFileBytes(m_dir.Path("a.sig"));
    ASSERT_EQ(file.size(), 12u + 1540u);
    const std::vector<uint8_t> header{0x38, 0x04, 0, 0, 0x80, 0x07, 0, 0, 0x3C, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 12), header);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 12, file.end()), blob);
    SignVideoFree(&video);
}

TEST_F(SignatureFile, SaveWithoutBlobCreatesNoFile) {
    uint8_t abBlob[1540] = {};
    const struct {
        uint8_t* pbData;
        int32_t cbData;
    } aCases[] = {{nullptr, 1540}, {abBlob, 0}, {abBlob, -1540}};
    for (const auto& c : aCases) {
        SVideoSignature video{c.pbData, c.cbData, 1, 2, 3, 0, 0};
        EXPECT_EQ(SignVideoSave(&video, m_dir.WidePath("none.sig").c_str()), 0) << c.cbData;
        EXPECT_FALSE(std::filesystem::exists(m_dir.Path("none.sig"))) << c.cbData;
    }
}

// A missing folder fails at the open; a full device fails at a write or when the buffered rest
// is flushed, which must not be reported as success.
TEST_F(SignatureFile, SaveReportsFilesThatCannotBeWritten) {
    SVideoSignature small = RecordWithBlob(Pattern(1540, 1), 1, 2, 3);
    SVideoSignature large = RecordWithBlob(Pattern(1540 * 100, 1), 1, 2, 3);
    EXPECT_EQ(SignVideoSave(&small, m_dir.WidePath("missing/a.sig").c_str()), 0);
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(SignVideoSave(&small, KORLAN_WIDE("/dev/full")), 0);
        EXPECT_EQ(SignVideoSave(&large, KORLAN_WIDE("/dev/full")), 0);
    }
    SignVideoFree(&small);
    SignVideoFree(&large);
}

// Load gives back what Save wrote, replacing the record's blob; the window stays the caller's.
TEST_F(SignatureFile, LoadReadsBackWhatSaveWrote) {
    SVideoSignature saved = RecordWithBlob(Pattern(1540 * 2, 9), 640, 360, 125);
    ASSERT_EQ(SignVideoSave(&saved, m_dir.WidePath("b.sig").c_str()), 1);

    SVideoSignature loaded = RecordWithBlob(Pattern(77, 0), 1, 1, 1);
    loaded.nStart = -4;
    loaded.nLength = 99;
    EXPECT_EQ(SignVideoLoad(&loaded, m_dir.WidePath("b.sig").c_str()), 1);
    EXPECT_EQ(loaded.nWidth, 640);
    EXPECT_EQ(loaded.nHeight, 360);
    EXPECT_EQ(loaded.nDuration, 125);
    EXPECT_EQ(loaded.nStart, -4);
    EXPECT_EQ(loaded.nLength, 99);
    ASSERT_EQ(loaded.cbData, saved.cbData);
    EXPECT_EQ(std::memcmp(loaded.pbData, saved.pbData, saved.cbData), 0);
    SignVideoFree(&saved);
    SignVideoFree(&loaded);
}

struct SLoadCase {
    const char* pszName;
    size_t cbFile;
    int32_t nResult;
    bool bHeaderRead;
};

void PrintTo(const SLoadCase& c, std::ostream* pOs) { *pOs << c.pszName; }

class SignatureFileLoad : public testing::TestWithParam<SLoadCase> {
protected:
    SScratchDir m_dir;
};

// The blob is the rest of the file after the header, whatever its size.
TEST_P(SignatureFileLoad, TakesTheRestOfTheFileAsTheBlob) {
    const SLoadCase& c = GetParam();
    const std::vector<uint8_t> file = Concat(HeaderBytes(22, 11, 33), Pattern(1540 * 3, 5));
    WriteFileBytes(m_dir.Path("c.sig"), std::vector<uint8_t>(file.begin(), file.begin() + c.cbFile));

    SVideoSignature video = RecordWithBlob(Pattern(10, 1), -1, -2, -3);
    EXPECT_EQ(SignVideoLoad(&video, m_dir.WidePath("c.sig").c_str()), c.nResult);
    EXPECT_EQ(video.nWidth, c.bHeaderRead ? 11 : -1);
    EXPECT_EQ(video.nHeight, c.bHeaderRead ? 22 : -2);
    EXPECT_EQ(video.nDuration, c.bHeaderRead ? 33 : -3);
    if (c.nResult == 1) {
        ASSERT_EQ(video.cbData, static_cast<int32_t>(c.cbFile - 12));
        ASSERT_NE(video.pbData, nullptr);
        EXPECT_EQ(std::memcmp(video.pbData, file.data() + 12, video.cbData), 0);
    } else {
        EXPECT_EQ(video.cbData, 0);
        EXPECT_EQ(video.pbData, nullptr);
    }
    SignVideoFree(&video);
}

INSTANTIATE_TEST_SUITE_P(FileSizes, SignatureFileLoad,
                         testing::Values(SLoadCase{"Empty", 0, 0, false}, SLoadCase{"FiveBytes", 5, 0, false},
                                         SLoadCase{"HeaderOnly", 12, 0, true}, SLoadCase{"OneByteBlob", 13, 1, true},
                                         SLoadCase{"ThreeSeconds", 12 + 1540 * 3, 1, true}),
                         [](const testing::TestParamInfo<SLoadCase>& info) { return info.param.pszName; });

// Null pointers are refused rather than followed; a load still drops the old blob first.
TEST_F(SignatureFile, NullArgumentsFailSafely) {
    SVideoSignature video = RecordWithBlob(Pattern(1540, 2), 7, 8, 9);
    EXPECT_EQ(SignVideoSave(nullptr, m_dir.WidePath("n.sig").c_str()), 0);
    EXPECT_EQ(SignVideoSave(&video, nullptr), 0);
    EXPECT_EQ(SignVideoLoad(nullptr, m_dir.WidePath("n.sig").c_str()), 0);
    EXPECT_EQ(SignVideoLoad(&video, nullptr), 0);
    EXPECT_EQ(video.pbData, nullptr);
    EXPECT_EQ(video.cbData, 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("n.sig")));
}

TEST_F(SignatureFile, LoadOfAMissingFileReleasesTheBlob) {
    SVideoSignature video = RecordWithBlob(Pattern(1540, 2), 7, 8, 9);
    EXPECT_EQ(SignVideoLoad(&video, m_dir.WidePath("absent.sig").c_str()), 0);
    EXPECT_EQ(video.pbData, nullptr);
    EXPECT_EQ(video.cbData, 0);
    EXPECT_EQ(video.nWidth, 7);
}

// Lengths that do not fit a positive 32-bit size are refused before anything is read; cut to
// 32 bits, 4 GiB + 13 bytes would pass for a 13-byte file.
TEST_F(SignatureFile, LoadRefusesFilesOfTwoGibibytesAndMore) {
    for (const int64_t cbFile : {int64_t{1} << 31, (int64_t{1} << 32) + 13}) {
        SCOPED_TRACE(cbFile);
        WriteFileBytes(m_dir.Path("huge.sig"), HeaderBytes(22, 11, 33));
        std::filesystem::resize_file(m_dir.Path("huge.sig"), static_cast<uintmax_t>(cbFile)); // sparse
        SVideoSignature video = RecordWithBlob(Pattern(10, 1), -1, -2, -3);
        EXPECT_EQ(SignVideoLoad(&video, m_dir.WidePath("huge.sig").c_str()), 0);
        EXPECT_EQ(video.pbData, nullptr);
        EXPECT_EQ(video.cbData, 0);
        EXPECT_EQ(video.nWidth, -1);
    }
}

// Capping a process's memory needs an address-space limit; Windows' counterpart, a job
// object's memory limit, is not enforced under Wine, where the Windows build is tested.
#ifndef _WIN32
// Runs in a death-test child: exits 0 when a load under a 1 GiB address-space cap ends soundly.
void LoadWithCappedAddressSpace(const WideString& path) {
    const rlimit limit{size_t{1} << 30, size_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
    SVideoSignature video;
    SignVideoInit(&video, 0, 0);
    const int32_t nResult = SignVideoLoad(&video, path.c_str());
    const bool bSound = nResult == 0 && !video.pbData && video.cbData == 0 && video.nWidth == 11;
    _exit(bSound ? 0 : 1);
}

// The largest file that fits asks for a blob of almost 2 GiB at once. In a child process whose
// address space is capped, that allocation fails: the load must return 0 without a blob rather
// than let the failure escape.
TEST_F(SignatureFile, LoadSurvivesABlobThatCannotBeAllocated) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs an uncapped address space";
#else
    WriteFileBytes(m_dir.Path("big.sig"), HeaderBytes(22, 11, 33));
    std::filesystem::resize_file(m_dir.Path("big.sig"), 0x7FFFFFFF);
    const WideString path = m_dir.WidePath("big.sig");
    EXPECT_EXIT(LoadWithCappedAddressSpace(path), testing::ExitedWithCode(0), "");
#endif
}
#endif

// A UTF-16 name with Cyrillic and CJK letters is the file's name on disk (in UTF-8 where names
// are bytes).
TEST_F(SignatureFile, NonAsciiNamesWorkBothWays) {
    SVideoSignature saved = RecordWithBlob(Pattern(1540, 4), 3, 4, 5);
    const WideString wideName = m_dir.WidePath("") + KORLAN_WIDE("подпись_署名.sig");
    ASSERT_EQ(SignVideoSave(&saved, wideName.c_str()), 1);

    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Folder()))
        names.push_back(entry.path().filename().u8string());
    EXPECT_EQ(names, std::vector<std::string>{"\xD0\xBF\xD0\xBE\xD0\xB4\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C_"
                                              "\xE7\xBD\xB2\xE5\x90\x8D.sig"});
    EXPECT_EQ(ReadFileBytes(m_dir.Folder() / std::filesystem::u8path(names.at(0))).size(), 12u + 1540u);

    SVideoSignature loaded;
    SignVideoInit(&loaded, 0, 0);
    EXPECT_EQ(SignVideoLoad(&loaded, wideName.c_str()), 1);
    ASSERT_EQ(loaded.cbData, 1540);
    EXPECT_EQ(std::memcmp(loaded.pbData, saved.pbData, 1540), 0);
    SignVideoFree(&saved);
    SignVideoFree(&loaded);
}

} // namespace
} // namespace korlan
