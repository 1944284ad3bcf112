/*
 * Tests the in-place mirroring entries for 3-byte and 1-byte pixels at each processor level.
 * CMirrorImage places an image among canary bytes and builds the expected buffer by copying each
 * pixel from the position the axis maps it to. MirrorAtLevel picks one level's entry from the
 * dispatch tables and runs it. The tests check hand-written cases first. They then match level 0
 * against the reference and every other level against level 0, and check that mirroring twice
 * restores the image and that a bottom-up padded frame turns top-down. They also check that errors
 * come in a fixed order and leave the image untouched, and that the public entries reach the
 * variant for their pixel size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "primitives/mirror.h"
#include "primitives/mirror_internal.h"
#include "support/canary_image.h"
#include "support/levels.h"
#include "support/test_seed.h"

namespace korlan {
namespace {

using testing_support::CCanaryImage;
using testing_support::FirstDifference;
using testing_support::TestSeed;

// One test image's geometry: width in pixels, pixel size of 3 or 1 bytes, and a row step in bytes
// that may be negative.
struct SLayout {
    int32_t nWidth;
    int32_t nHeight;
    int32_t nPixelBytes;
    int32_t nStep;
    int32_t nMisalign; // bytes past a 64-byte boundary where the lowest row starts
};

// Text for failure messages, so a failing layout and axis can be rebuilt by hand.
std::string Describe(const SLayout& l, int32_t nAxis) {
    std::ostringstream os;
    os << l.nWidth << "x" << l.nHeight << " pixel bytes " << l.nPixelBytes << " step " << l.nStep << " misalign "
       << l.nMisalign << " axis " << nAxis;
    return os.str();
}

// An image among canaries (before and after it, and between its rows).
class CMirrorImage : public CCanaryImage {
public:
    // The canary image is given the row length in bytes (width times pixel bytes), not in pixels,
    // together with the step and misalignment.
    explicit CMirrorImage(const SLayout& layout)
        : CCanaryImage(layout.nWidth * layout.nPixelBytes, layout.nHeight, layout.nStep, layout.nMisalign),
          m_Layout(layout) {}

    uint8_t* Image() { return First(); }
    SImageSize Size() const { return {m_Layout.nWidth, m_Layout.nHeight}; }
    const SLayout& Layout() const { return m_Layout; }

    // The buffer as it must look after mirroring: each pixel from the place the axis maps it
    // to, every other byte unchanged.
    std::vector<uint8_t> Mirrored(int32_t nAxis) const {
        // Starts from a copy of the whole buffer so canaries and the padding between rows keep
        // their values; only pixel bytes are overwritten below.
        std::vector<uint8_t> out = Bytes();
        // The horizontal axis reverses the order of rows and the vertical axis reverses the pixels
        // within a row; IMG_AXIS_BOTH sets both flags.
        const bool bRows = nAxis != IMG_AXIS_VERTICAL;
        const bool bColumns = nAxis != IMG_AXIS_HORIZONTAL;
        const int32_t nPixel = m_Layout.nPixelBytes;
        for (int32_t r = 0; r < m_Layout.nHeight; ++r) {
            for (int32_t c = 0; c < m_Layout.nWidth; ++c) {
                // For example, width 3 with columns flipped: c = 0 reads column 2, c = 1 reads
                // column 1, c = 2 reads column 0.
                const int32_t cSrc = bColumns ? m_Layout.nWidth - 1 - c : c;
                const int32_t rSrc = bRows ? m_Layout.nHeight - 1 - r : r;
                // Bytes move pixel by pixel in their own order, so a 3-byte pixel keeps its
                // channel order. Every read comes from Bytes(), the unmirrored buffer, never from
                // out, so no value is read after it was overwritten.
                for (int32_t k = 0; k < nPixel; ++k)
                    out[Offset(c * nPixel + k, r)] = Bytes()[Offset(cSrc * nPixel + k, rSrc)];
            }
        }
        return out;
    }

private:
    SLayout m_Layout;
};

// Runs one level's mirror entry, chosen by pixel size, on a CMirrorImage or on a raw buffer.
class MirrorAtLevel : public testing_support::LevelTest {
protected:
    static ImageStatus MirrorAt(int32_t nLevel, int32_t nPixelBytes, uint8_t* pImage, int32_t nStep, SImageSize size,
                                int32_t nAxis) {
        // Any pixel size other than 3 takes the gray table. The tables are indexed from nLevel +
        // 1, so level 0 is the second entry.
        const MirrorFn* apfn = nPixelBytes == 3 ? g_apfnMirrorImageInPlace : g_apfnMirrorGrayImageInPlace;
        return apfn[nLevel + 1](pImage, nStep, size, nAxis);
    }

    // The same call at the fixture's level, with the image's own first row, step and size.
    ImageStatus Mirror(CMirrorImage& image, int32_t nAxis) const {
        return MirrorAt(Level(), image.Layout().nPixelBytes, image.Image(), image.Layout().nStep, image.Size(), nAxis);
    }
};

KORLAN_INSTANTIATE_FOR_LEVELS(MirrorAtLevel);

// Written out by hand so that a fault shared by the code and the reference would still show.
TEST_P(MirrorAtLevel, SmallImagesByHand) {
    struct SCase {
        int32_t nPixelBytes, nWidth, nHeight, nStep, nAxis;
        std::vector<uint8_t> before, after;
    };
    const uint8_t g = 0xEE; // between rows
    // With step 7 and 6 row bytes, one gap byte g sits between the two rows and must not move; the
    // buffer ends right after the last row (7 + 6 = 13 bytes). In the last case the single row
    // makes IMG_AXIS_BOTH only reverse the pixels.
    const SCase aCases[] = {
        {1, 3, 3, 3, IMG_AXIS_HORIZONTAL, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {7, 8, 9, 4, 5, 6, 1, 2, 3}},
        {1, 3, 3, 3, IMG_AXIS_VERTICAL, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 2, 1, 6, 5, 4, 9, 8, 7}},
        {1, 3, 3, 3, IMG_AXIS_BOTH, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {3,
         2,
         2,
         7,
         IMG_AXIS_HORIZONTAL,
         {1, 2, 3, 4, 5, 6, g, 7, 8, 9, 10, 11, 12},
         {7, 8, 9, 10, 11, 12, g, 1, 2, 3, 4, 5, 6}},
        {3,
         2,
         2,
         7,
         IMG_AXIS_VERTICAL,
         {1, 2, 3, 4, 5, 6, g, 7, 8, 9, 10, 11, 12},
         {4, 5, 6, 1, 2, 3, g, 10, 11, 12, 7, 8, 9}},
        {3,
         2,
         2,
         7,
         IMG_AXIS_BOTH,
         {1, 2, 3, 4, 5, 6, g, 7, 8, 9, 10, 11, 12},
         {10, 11, 12, 7, 8, 9, g, 4, 5, 6, 1, 2, 3}},
        {3, 3, 1, 9, IMG_AXIS_BOTH, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {7, 8, 9, 4, 5, 6, 1, 2, 3}},
    };
    for (const SCase& c : aCases) {
        // The buffer is exactly the listed bytes, with no canaries around it.
        std::vector<uint8_t> image = c.before;
        EXPECT_EQ(MirrorAt(Level(), c.nPixelBytes, image.data(), c.nStep, {c.nWidth, c.nHeight}, c.nAxis), IMG_OK);
        EXPECT_EQ(image, c.after) << c.nWidth << "x" << c.nHeight << " pixel bytes " << c.nPixelBytes << " axis "
                                  << c.nAxis;
    }
}

// Row lengths around every block size (64-byte row swaps with 32/16/8/4/2/1 tails; 4- and
// 16-pixel blocks; 32/16/8-byte reversals), with tight, padded, 32-aligned and negative
// steps, at aligned and unaligned addresses. Level 0 must match the reference and every
// other level must match level 0, byte for byte over the whole buffer, canaries included.
TEST_P(MirrorAtLevel, MatchesLevel0AndReferenceAroundBlockSizes) {
    KORLAN_TRACE_SEED();
    const uint32_t nSeed = TestSeed();
    // Adding the level to the seed gives each level different image data.
    std::mt19937 rng(nSeed + static_cast<uint32_t>(Level()));

    std::vector<int32_t> widths;
    // Every width up to 140, plus widths around 256.
    for (int32_t w = 1; w <= 140; ++w) widths.push_back(w);
    for (int32_t w : {255, 256, 257}) widths.push_back(w);

    for (int32_t nPixelBytes : {3, 1}) {
        for (int32_t nWidth : widths) {
            const int32_t nRow = nWidth * nPixelBytes;
            // The row rounded up to a multiple of 32 bytes; for example, width 11 with 3-byte
            // pixels gives 33 row bytes and 64.
            const int32_t nRow32 = (nRow + 31) / 32 * 32;
            for (int32_t nHeight : {1, 2, 3, 4, 7}) {
                // Tight, padded by 5 and 32-byte-multiple steps, plus two negative steps that
                // place each following row at a lower address.
                for (int32_t nStep : {nRow, nRow + 5, nRow32, -nRow32, -(nRow + 3)}) {
                    for (int32_t nMisalign : {0, 1, 16}) {
                        // One image serves all three axes; Fill refills it with new random bytes
                        // before each axis.
                        CMirrorImage image({nWidth, nHeight, nPixelBytes, nStep, nMisalign});
                        for (int32_t nAxis : {IMG_AXIS_HORIZONTAL, IMG_AXIS_VERTICAL, IMG_AXIS_BOTH}) {
                            image.Fill(rng);
                            const std::vector<uint8_t> before = image.Bytes();
                            // The expected bytes must be taken before any mirroring, since
                            // Mirrored reads the image's current bytes.
                            const std::vector<uint8_t> expected = image.Mirrored(nAxis);
                            // Level 0 runs on every fixture level, so the reference check always
                            // happens before the level under test is compared.
                            ASSERT_EQ(MirrorAt(0, nPixelBytes, image.Image(), nStep, image.Size(), nAxis), IMG_OK);
                            std::string difference = FirstDifference(image.Bytes(), expected);
                            ASSERT_EQ(difference, "") << "level 0 vs reference, " << Describe(image.Layout(), nAxis);
                            if (Level() == 0) continue;
                            const std::vector<uint8_t> level0 = image.Bytes();
                            // Puts the unmirrored bytes back so the level under test starts from
                            // the same input that level 0 had.
                            image.Bytes() = before;
                            ASSERT_EQ(Mirror(image, nAxis), IMG_OK);
                            difference = FirstDifference(image.Bytes(), level0);
                            ASSERT_EQ(difference, "")
                                << "level " << Level() << " vs level 0, " << Describe(image.Layout(), nAxis);
                        }
                    }
                }
            }
        }
    }
}

// An odd width and height with a negative, padded step and a 5-byte misalignment. EXPECT_NE shows
// the first call changed the random image, so the final match is not trivial.
TEST_P(MirrorAtLevel, MirroringTwiceRestores) {
    KORLAN_TRACE_SEED();
    const uint32_t nSeed = TestSeed();
    std::mt19937 rng(nSeed ^ 0x5A5A5A5Au);
    for (int32_t nPixelBytes : {3, 1}) {
        for (int32_t nAxis : {IMG_AXIS_HORIZONTAL, IMG_AXIS_VERTICAL, IMG_AXIS_BOTH}) {
            CMirrorImage image({333, 77, nPixelBytes, -(333 * nPixelBytes + 7), 5});
            image.Fill(rng);
            const std::vector<uint8_t> before = image.Bytes();
            ASSERT_EQ(Mirror(image, nAxis), IMG_OK);
            EXPECT_NE(image.Bytes(), before);
            ASSERT_EQ(Mirror(image, nAxis), IMG_OK);
            EXPECT_EQ(FirstDifference(image.Bytes(), before), "") << Describe(image.Layout(), nAxis);
        }
    }
}

// A bottom-up 24-bit frame, rows padded to four bytes, turned top-down in place; the padding
// bytes after each row stay where they were.
TEST_P(MirrorAtLevel, BottomUpFrameBecomesTopDown) {
    KORLAN_TRACE_SEED();
    const uint32_t nSeed = TestSeed();
    std::mt19937 rng(nSeed ^ 0xB0770Du);
    for (int32_t nWidth : {1, 5, 7, 640, 854}) {
        for (int32_t nHeight : {1, 2, 3, 75}) {
            // The row padded up to a multiple of 4 bytes; for example, width 5 gives 15 + 3 = 18,
            // masked down to 16.
            const int32_t nStep = (nWidth * 3 + 3) & ~3;
            std::vector<uint8_t> topDown(static_cast<size_t>(nStep) * nHeight);
            for (uint8_t& b : topDown) b = static_cast<uint8_t>(rng());
            std::vector<uint8_t> frame(topDown.size());
            std::vector<uint8_t> expected(topDown.size());
            // Frame row r holds top-down row nHeight - 1 - r, followed by random padding. Expected
            // row r is top-down row r followed by the frame's own padding for row r, since padding
            // must stay in place.
            for (int32_t r = 0; r < nHeight; ++r) {
                uint8_t* pFrameRow = frame.data() + static_cast<size_t>(r) * nStep;
                const uint8_t* pSourceRow = topDown.data() + static_cast<size_t>(nHeight - 1 - r) * nStep;
                std::copy(pSourceRow, pSourceRow + nWidth * 3, pFrameRow);
                for (int32_t k = nWidth * 3; k < nStep; ++k) pFrameRow[k] = static_cast<uint8_t>(rng());
                std::copy(topDown.begin() + static_cast<ptrdiff_t>(r) * nStep,
                          topDown.begin() + static_cast<ptrdiff_t>(r) * nStep + nWidth * 3,
                          expected.begin() + static_cast<ptrdiff_t>(r) * nStep);
                std::copy(pFrameRow + nWidth * 3, pFrameRow + nStep,
                          expected.begin() + static_cast<ptrdiff_t>(r) * nStep + nWidth * 3);
            }
            // The horizontal axis swaps rows, which turns the bottom-up frame top-down.
            ASSERT_EQ(MirrorAt(Level(), 3, frame.data(), nStep, {nWidth, nHeight}, IMG_AXIS_HORIZONTAL), IMG_OK);
            EXPECT_EQ(FirstDifference(frame, expected), "") << nWidth << "x" << nHeight;
        }
    }
}

TEST_P(MirrorAtLevel, ErrorsInOrderLeaveImageUntouched) {
    // Expected outcome of each case: a null image is reported before the size, and the size before
    // the axis, as the case names pair them.
    struct SCase {
        const char* pszName;
        bool bNullImage;
        int32_t nWidth, nHeight, nAxis;
        ImageStatus status;
    };
    const SCase aCases[] = {
        {"null image", true, 4, 3, IMG_AXIS_HORIZONTAL, IMG_ERR_NULL_PTR},
        {"null image before zero width", true, 0, 3, IMG_AXIS_HORIZONTAL, IMG_ERR_NULL_PTR},
        {"null image before bad axis", true, 4, 3, 7, IMG_ERR_NULL_PTR},
        {"zero width before bad axis", false, 0, 3, 7, IMG_ERR_SIZE},
        {"zero height", false, 4, 0, IMG_AXIS_VERTICAL, IMG_ERR_SIZE},
        {"negative width", false, -1, 3, IMG_AXIS_BOTH, IMG_ERR_SIZE},
        {"negative height", false, 4, -3, IMG_AXIS_HORIZONTAL, IMG_ERR_SIZE},
        {"axis 3", false, 4, 3, 3, IMG_ERR_AXIS},
        {"axis -1", false, 4, 3, -1, IMG_ERR_AXIS},
    };
    std::mt19937 rng(TestSeed());
    for (int32_t nPixelBytes : {3, 1}) {
        for (const SCase& c : aCases) {
            // The buffer is always a valid 4x3 image, and the step stays fixed; only the pointer,
            // size and axis passed to the entry come from the case.
            CMirrorImage image({4, 3, nPixelBytes, 4 * nPixelBytes + 2, 0});
            image.Fill(rng);
            const std::vector<uint8_t> before = image.Bytes();
            EXPECT_EQ(MirrorAt(Level(), nPixelBytes, c.bNullImage ? nullptr : image.Image(), 4 * nPixelBytes + 2,
                               {c.nWidth, c.nHeight}, c.nAxis),
                      c.status)
                << c.pszName << ", pixel bytes " << nPixelBytes;
            // A rejected call must not write a byte anywhere in the buffer, canaries included.
            EXPECT_EQ(image.Bytes(), before) << c.pszName << ", pixel bytes " << nPixelBytes;
        }
    }
}

// The public entries reach the variant of their own pixel size.
TEST(MirrorEntries, DispatchByPixelSize) {
    std::mt19937 rng(TestSeed());
    for (int32_t nPixelBytes : {3, 1}) {
        // The public entries take no level. Each pixel size gets its own step of width times pixel
        // bytes plus one, so a step mixed up between the two variants would misplace rows.
        CMirrorImage image({5, 2, nPixelBytes, 5 * nPixelBytes + 1, 1});
        image.Fill(rng);
        const std::vector<uint8_t> expected = image.Mirrored(IMG_AXIS_VERTICAL);
        const ImageStatus status = nPixelBytes == 3
                                       ? MirrorImageInPlace(image.Image(), 5 * 3 + 1, image.Size(), IMG_AXIS_VERTICAL)
                                       : MirrorGrayImageInPlace(image.Image(), 5 + 1, image.Size(), IMG_AXIS_VERTICAL);
        EXPECT_EQ(status, IMG_OK);
        EXPECT_EQ(FirstDifference(image.Bytes(), expected), "") << "pixel bytes " << nPixelBytes;
    }
}

} // namespace
} // namespace korlan
