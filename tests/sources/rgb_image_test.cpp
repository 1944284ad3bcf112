/*
 * Checks SRgbImage, an image whose rows hold 3 bytes per pixel in B,G,R order. Allocate must give
 * unpadded, all-zero rows. CopyToRgb must pack the rows as R,G,B. SaveJpeg, in its narrow and wide
 * path forms, must write a JPEG that stb_image decodes back to the same size and colours, and must
 * refuse bad input by returning false without leaving a file. A four-quadrant test picture is
 * decoded again and sampled in each quadrant's centre.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "sources/rgb_image.h"
#include "sources/wide_paths.h"
#include "support/scratch_dir.h"

namespace korlan {
namespace {

using test::ToUtf16;
using test::WideString;

// Names of the files in a folder, in UTF-8.
std::vector<std::string> Entries(const test::SScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Folder()))
        names.push_back(entry.path().filename().u8string());
    return names;
}

// A JPEG file decoded to R,G,B; NULL when unreadable. The file is read through its path object,
// so that a name beyond the narrow code page opens on Windows too.
stbi_uc* LoadRgb(const std::filesystem::path& path, int* pnWidth, int* pnHeight) {
    std::ifstream in(path, std::ios::binary);
    // The whole file is read into memory. A file that fails to open gives an empty buffer, which
    // stb_image cannot decode, so the result is NULL and the caller's assertion reports the path.
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int nComponents = 0;
    // The last argument asks stb_image for 3 components whatever the file holds, so callers can
    // index every decoded pixel as 3 bytes.
    return stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                 pnWidth, pnHeight, &nComponents, 3);
}

void SetPixel(SRgbImage& image, int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r) {
    // Row y starts y * m_nStride bytes in, and pixel x starts x * 3 bytes into its row. For
    // example, in a 64-wide image with stride 192, pixel (2, 1) starts at byte 192 + 6 = 198.
    uint8_t* p = image.m_Pixels.data() + y * image.m_nStride + x * 3;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

struct SQuadrant {
    uint8_t b, g, r;
};
// Top-left, top-right, bottom-left, bottom-right, in B,G,R byte order.
constexpr SQuadrant kQuadrants[4] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {40, 160, 220}};

// 64 x 48, one solid colour per quadrant: a swapped channel or flipped picture shows at once.
SRgbImage MakeQuadrantImage() {
    SRgbImage image;
    image.Allocate(64, 48);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            // The bottom half adds 2 to the index and the right half adds 1, which matches the
            // order of kQuadrants. For example, x = 40, y = 10 gives index 1, the top-right entry.
            const SQuadrant& q = kQuadrants[(y >= 24 ? 2 : 0) + (x >= 32 ? 1 : 0)];
            SetPixel(image, x, y, q.b, q.g, q.r);
        }
    return image;
}

// Decodes the file and checks its size and the colour in the middle of each quadrant.
void ExpectQuadrantJpeg(const std::filesystem::path& path) {
    int nWidth = 0, nHeight = 0;
    stbi_uc* pRgb = LoadRgb(path, &nWidth, &nHeight);
    ASSERT_NE(pRgb, nullptr) << path.u8string();
    EXPECT_EQ(nWidth, 64);
    EXPECT_EQ(nHeight, 48);
    // The samples sit at the middles of the halves 0–31 / 32–63 and 0–23 / 24–47. That keeps them
    // far from the boundaries, where lossy compression blends neighbouring colours.
    const int anCentreX[2] = {16, 48}, anCentreY[2] = {12, 36};
    for (int i = 0; i < 4; ++i) {
        // i / 2 picks the upper or lower row of quadrants and i % 2 picks the left or right
        // column. For example, i = 3 reads byte (36 * 64 + 48) * 3.
        const stbi_uc* p = pRgb + (anCentreY[i / 2] * nWidth + anCentreX[i % 2]) * 3;
        SCOPED_TRACE(i);
        // The decoded bytes are R,G,B while kQuadrants is B,G,R, so p[0] is compared with r. The
        // tolerance of 8 absorbs JPEG loss.
        EXPECT_NEAR(p[0], kQuadrants[i].r, 8);
        EXPECT_NEAR(p[1], kQuadrants[i].g, 8);
        EXPECT_NEAR(p[2], kQuadrants[i].b, 8);
    }
    stbi_image_free(pRgb);
}

TEST(RgbImageAllocate, NewImageIsEmpty) {
    const SRgbImage image;
    EXPECT_EQ(image.m_nStride, 0);
    EXPECT_TRUE(image.m_Pixels.empty());
    EXPECT_EQ(image.m_nWidth, 0);
    EXPECT_EQ(image.m_nHeight, 0);
    EXPECT_EQ(image.m_nChannels, 3);
}

TEST(RgbImageAllocate, UnpaddedRowsAndBlackPixels) {
    struct SCase {
        int32_t nWidth, nHeight, nStride;
    };
    // The stride is exactly width * 3 with no rounding to 4 bytes: 5 wide gives 15, not 16. A zero
    // width gives stride 0 and an empty buffer even with 225 rows.
    for (const SCase& c : {SCase{100, 75, 300}, SCase{2, 1, 6}, SCase{0, 225, 0}, SCase{5, 3, 15}}) {
        SRgbImage image;
        image.Allocate(c.nWidth, c.nHeight);
        SCOPED_TRACE(testing::Message() << c.nWidth << "x" << c.nHeight);
        EXPECT_EQ(image.m_nStride, c.nStride);
        EXPECT_EQ(image.m_nWidth, c.nWidth);
        EXPECT_EQ(image.m_nHeight, c.nHeight);
        EXPECT_EQ(image.m_nChannels, 3);
        EXPECT_EQ(image.m_Pixels, std::vector<uint8_t>(static_cast<size_t>(c.nStride) * c.nHeight, 0));
    }
}

TEST(RgbImageAllocate, ReallocationClearsEveryByte) {
    SRgbImage image;
    image.Allocate(10, 10);
    const int32_t anSizes[][2] = {{4, 3}, {10, 10}, {20, 7}};
    for (const auto& size : anSizes) {
        // Every byte is set to 0xAB before each reallocation, so any byte that Allocate kept would
        // show. The sizes shrink, stay the same and then grow.
        std::fill(image.m_Pixels.begin(), image.m_Pixels.end(), 0xAB);
        image.Allocate(size[0], size[1]);
        EXPECT_EQ(image.m_Pixels, std::vector<uint8_t>(static_cast<size_t>(size[0]) * 3 * size[1], 0))
            << size[0] << "x" << size[1];
    }
}

TEST(RgbImageCopyToRgb, SwapsBlueAndRedRowByRow) {
    SRgbImage single;
    single.Allocate(1, 1);
    SetPixel(single, 0, 0, 10, 20, 30);
    uint8_t abyOne[3] = {};
    single.CopyToRgb(abyOne);
    EXPECT_EQ(std::vector<uint8_t>(abyOne, abyOne + 3), (std::vector<uint8_t>{30, 20, 10}));

    // A padded row step must not leak into the packed output.
    SRgbImage padded;
    // This image is built by hand with an 8-byte stride for 2 pixels: 6 pixel bytes plus 2 padding
    // bytes of 99. The expected output reverses each 3-byte group and leaves out the 99s.
    padded.m_nWidth = 2;
    padded.m_nHeight = 2;
    padded.m_nStride = 8;
    padded.m_Pixels = {1, 2, 3, 4, 5, 6, 99, 99, 7, 8, 9, 10, 11, 12, 99, 99};
    // The output is pre-filled with 0xEE, so a byte that was never written would show in the
    // comparison.
    std::vector<uint8_t> out(12, 0xEE);
    padded.CopyToRgb(out.data());
    EXPECT_EQ(out, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST(RgbImageSaveJpeg, NarrowPathWritesDecodableColours) {
    test::SScratchDir folder;
    const std::string path = folder.Path("narrow.jpg");
    // The narrow path is UTF-8 text, and it is reopened through Utf8Path to decode.
    ASSERT_TRUE(MakeQuadrantImage().SaveJpeg(path.c_str()));
    ExpectQuadrantJpeg(test::Utf8Path(path));
}

TEST(RgbImageSaveJpeg, WidePathWritesDecodableColoursAtNonAsciiNames) {
    test::SScratchDir folder;
    // "prévue-日本-🎞.jpg": Latin-1, CJK and a character beyond the 16-bit range.
    const WideString name = KORLAN_WIDE("pr\u00E9vue-\u65E5\u672C-\U0001F39E.jpg");
    // This is the same name as UTF-8 bytes, the form the directory listing returns.
    const std::string utf8Name = "pr\xC3\xA9vue-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x8E\x9E.jpg";
    // Appending "" to the folder adds a trailing separator, so concatenating the wide name yields
    // a path inside the folder.
    const WideString widePath = ToUtf16(folder.Folder() / "") + name;
    ASSERT_TRUE(MakeQuadrantImage().SaveJpeg(widePath.c_str()));
    // Exactly one entry with the expected UTF-8 name shows that every character, including the one
    // beyond 16 bits, reached the file system as given.
    EXPECT_EQ(Entries(folder), std::vector<std::string>{utf8Name});
    ExpectQuadrantJpeg(folder.Folder() / test::Utf8Path(utf8Name));
}

TEST(RgbImageSaveJpeg, BlackThumbnailBothForms) {
    test::SScratchDir folder;
    SRgbImage image;
    image.Allocate(100, 75);
    const std::string narrowPath = folder.Path("narrow.jpg");
    const WideString widePath = ToUtf16(folder.Folder() / "wide.jpg");
    ASSERT_TRUE(image.SaveJpeg(narrowPath.c_str()));
    ASSERT_TRUE(image.SaveJpeg(widePath.c_str()));
    // The wide file is read back through its narrow name, so both forms must have written to the
    // same place.
    for (const std::string& path : {narrowPath, folder.Path("wide.jpg")}) {
        int nWidth = 0, nHeight = 0;
        stbi_uc* pRgb = LoadRgb(path, &nWidth, &nHeight);
        ASSERT_NE(pRgb, nullptr) << path;
        EXPECT_EQ(nWidth, 100);
        EXPECT_EQ(nHeight, 75);
        int nBrightest = 0;
        // Allocate leaves the image black. Any decoded byte above 4 would be more than encoder
        // rounding.
        for (int i = 0; i < nWidth * nHeight * 3; ++i) nBrightest = std::max(nBrightest, static_cast<int>(pRgb[i]));
        EXPECT_LE(nBrightest, 4) << path;
        stbi_image_free(pRgb);
    }
}

enum class EPathForm { Narrow, Wide };

struct SRefusalCase {
    const char* pszName;
    EPathForm form;
    int32_t nWidth, nHeight; // -1: never allocated
    const char* pszLeaf;     // NULL: a NULL path; else a path inside the test folder
};

class RgbImageSaveRefusal : public testing::TestWithParam<SRefusalCase> {};

// Every refusal returns false and leaves the folder as it was.
TEST_P(RgbImageSaveRefusal, ReturnsFalseAndCreatesNoFile) {
    const SRefusalCase& c = GetParam();
    test::SScratchDir folder;
    SRgbImage image;
    // A width of -1 skips Allocate, leaving the default-constructed, empty image.
    if (c.nWidth >= 0) image.Allocate(c.nWidth, c.nHeight);
    // A null leaf gives an empty string here and a null pointer at the call, so each case
    // exercises only its own fault.
    const std::string narrow = c.pszLeaf != nullptr ? folder.Path(c.pszLeaf) : std::string();
    const WideString wide = c.pszLeaf != nullptr ? ToUtf16(folder.Folder() / c.pszLeaf) : WideString();
    bool bSaved = true;
    if (c.form == EPathForm::Narrow)
        bSaved = image.SaveJpeg(c.pszLeaf != nullptr ? narrow.c_str() : static_cast<const char*>(nullptr));
    else
        bSaved = image.SaveJpeg(c.pszLeaf != nullptr ? wide.c_str() : static_cast<const KorlanChar16*>(nullptr));
    EXPECT_FALSE(bSaved);
    // A refusal must also leave no partly written file behind.
    EXPECT_TRUE(Entries(folder).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RgbImageSaveRefusal,
                         testing::Values(SRefusalCase{"NarrowNeverAllocated", EPathForm::Narrow, -1, -1, "a.jpg"},
                                         SRefusalCase{"WideNeverAllocated", EPathForm::Wide, -1, -1, "a.jpg"},
                                         SRefusalCase{"NarrowZeroWidth", EPathForm::Narrow, 0, 225, "a.jpg"},
                                         SRefusalCase{"WideZeroWidth", EPathForm::Wide, 0, 225, "a.jpg"},
                                         SRefusalCase{"NarrowNullPath", EPathForm::Narrow, 8, 8, nullptr},
                                         SRefusalCase{"WideNullPath", EPathForm::Wide, 8, 8, nullptr},
                                         SRefusalCase{"NarrowMissingFolder", EPathForm::Narrow, 8, 8, "missing/a.jpg"},
                                         SRefusalCase{"WideMissingFolder", EPathForm::Wide, 8, 8, "missing/a.jpg"}),
                         [](const testing::TestParamInfo<SRefusalCase>& info) {
                             // The case name becomes the test name's suffix, so gtest reports
                             // which refusal failed.
                             return std::string(info.param.pszName);
                         });

// Pixels without a width give the encoder nothing to write: the wide form then opens no file.
TEST(RgbImageSaveJpeg, WideFormCreatesNoFileWhenNothingIsEncoded) {
    test::SScratchDir folder;
    SRgbImage image;
    // The pixel buffer is not empty but the width stays 0, so the refusal cannot rest on an empty
    // buffer alone.
    image.m_Pixels.assign(3, 0);
    image.m_nHeight = 1;
    const WideString path = ToUtf16(folder.Folder() / "a.jpg");
    EXPECT_FALSE(image.SaveJpeg(path.c_str()));
    EXPECT_TRUE(Entries(folder).empty());
}

} // namespace
} // namespace korlan
