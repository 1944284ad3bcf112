#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "signature/signature_state.h"

namespace korlan {
namespace {

// A state in a cell made the way the front ends make it; released on every path.
class StateHolder {
public:
    explicit StateHolder(int32_t nSeconds) : m_ppCell(new SSignatureState*(nullptr)) {
        m_ppResult = CreateSignatureState(m_ppCell, nSeconds);
    }
    ~StateHolder() { ReleaseSignatureState(m_ppCell); }
    StateHolder(const StateHolder&) = delete;
    StateHolder& operator=(const StateHolder&) = delete;

    SSignatureState** Cell() const { return m_ppCell; }
    SSignatureState** Result() const { return m_ppResult; }
    SSignatureState& State() const { return **m_ppCell; }

private:
    SSignatureState** m_ppCell;
    SSignatureState** m_ppResult;
};

struct SBgr {
    uint8_t b, g, r;
};

// A top-down B,G,R frame with rows nPad bytes longer than the pixels.
struct SFrame {
    int32_t nWidth = 0, nHeight = 0, nStride = 0;
    std::vector<uint8_t> bytes;

    const uint8_t* Top() const { return bytes.data(); }
};

SFrame MakeFrame(int32_t nWidth, int32_t nHeight, const std::function<SBgr(int32_t, int32_t)>& pixel,
                 int32_t nPad = 0) {
    SFrame frame;
    frame.nWidth = nWidth;
    frame.nHeight = nHeight;
    frame.nStride = nWidth * 3 + nPad;
    frame.bytes.assign(static_cast<size_t>(frame.nStride) * nHeight, 0x5A);
    for (int32_t y = 0; y < nHeight; ++y)
        for (int32_t x = 0; x < nWidth; ++x) {
            const SBgr c = pixel(x, y);
            uint8_t* p = frame.bytes.data() + static_cast<size_t>(y) * frame.nStride + x * 3;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    return frame;
}

SFrame MakeUniform(int32_t nWidth, int32_t nHeight, SBgr colour) {
    return MakeFrame(nWidth, nHeight, [colour](int32_t, int32_t) { return colour; });
}

int32_t Add(const StateHolder& holder, const SFrame& frame, double dTimeMs) {
    return AddFrame(holder.Cell(), frame.Top(), frame.nWidth, frame.nHeight, frame.nStride, dTimeMs);
}

std::vector<int32_t> Counts(const SSignatureState& state) {
    return std::vector<int32_t>(state.pnCount, state.pnCount + state.nSeconds);
}

// The 64 cells of one second in one plane.
std::vector<int32_t> Cells(const int32_t* pnPlane, int32_t nSecond) {
    return std::vector<int32_t>(pnPlane + nSecond * 64, pnPlane + nSecond * 64 + 64);
}

std::vector<int32_t> Filled(int32_t nValue) { return std::vector<int32_t>(64, nValue); }

TEST(SignatureStateCreate, PlanesShareOneZeroedArray) {
    StateHolder holder(3);
    ASSERT_EQ(holder.Result(), holder.Cell());
    const SSignatureState& state = holder.State();
    EXPECT_EQ(state.nSeconds, 3);
    EXPECT_EQ(state.dFirstTimeMs, -1.0);
    const int32_t* apnPlanes[7] = {state.pnNormR, state.pnNormG, state.pnNormB, state.pnMeanR,
                                   state.pnMeanG, state.pnMeanB, state.pnCount};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(apnPlanes[i] - state.pnBase, 192 * i) << "plane " << i;
    EXPECT_EQ(std::vector<int32_t>(state.pnBase, state.pnBase + 3 * 385), std::vector<int32_t>(3 * 385, 0));
}

TEST(SignatureStateCreate, RefusesWindowsOutsideTheBlobLimit) {
    for (const int32_t nSeconds :
         {-1, kMaxSignatureSeconds + 1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        StateHolder holder(nSeconds);
        EXPECT_EQ(holder.Result(), nullptr) << nSeconds;
        EXPECT_EQ(*holder.Cell(), nullptr) << nSeconds;
        // A refused state takes no frame and finalises nothing.
        const SFrame frame = MakeUniform(8, 8, {1, 2, 3});
        EXPECT_EQ(Add(holder, frame, 0.0), 0);
        int32_t cbData = 77;
        EXPECT_EQ(FinalizeSignature(holder.Cell(), &cbData), nullptr);
        EXPECT_EQ(cbData, 0);
    }
    EXPECT_EQ(CreateSignatureState(nullptr, 3), nullptr);
}

TEST(SignatureStateCreate, EmptyWindowIgnoresEveryFrame) {
    StateHolder holder(0);
    ASSERT_NE(holder.Result(), nullptr);
    const SFrame frame = MakeUniform(16, 16, {9, 9, 9});
    for (const double dTimeMs : {0.0, 500.0, 1000.0, -20.0}) EXPECT_EQ(Add(holder, frame, dTimeMs), 1);
    int32_t cbData = -1;
    EXPECT_NE(FinalizeSignature(holder.Cell(), &cbData), nullptr);
    EXPECT_EQ(cbData, 0);
}

struct SSlotCase {
    double dTimeMs;
    int32_t nSlot; // -1: ignored
};

// Names the case by its values (the default would print the padding bytes too).
void PrintTo(const SSlotCase& c, std::ostream* pOut) { *pOut << c.dTimeMs << " ms -> slot " << c.nSlot; }

class SignatureStateSlot : public testing::TestWithParam<SSlotCase> {};

// The first frame at 5000 ms fixes the origin; the second lands by truncation toward zero.
TEST_P(SignatureStateSlot, FrameLandsInItsSecond) {
    const SSlotCase& c = GetParam();
    StateHolder holder(3);
    const SFrame frame = MakeUniform(16, 16, {10, 20, 30});
    ASSERT_EQ(Add(holder, frame, 5000.0), 1);
    EXPECT_EQ(Add(holder, frame, c.dTimeMs), 1);
    std::vector<int32_t> expected = {1, 0, 0};
    if (c.nSlot >= 0) ++expected[c.nSlot];
    EXPECT_EQ(Counts(holder.State()), expected);
    EXPECT_EQ(holder.State().dFirstTimeMs, 5000.0);
    // Mean cells follow the counts: nothing is added for an ignored frame.
    for (int32_t s = 0; s < 3; ++s)
        EXPECT_EQ(Cells(holder.State().pnMeanR, s), Filled(30 * expected[s])) << "second " << s;
}

INSTANTIATE_TEST_SUITE_P(Cases, SignatureStateSlot,
                         testing::Values(SSlotCase{5999.9, 0}, SSlotCase{6000.0, 1}, SSlotCase{4500.0, 0},
                                         SSlotCase{4000.1, 0}, SSlotCase{4000.0, -1}, SSlotCase{3999.9, -1},
                                         SSlotCase{3900.0, -1}, SSlotCase{7999.9, 2}, SSlotCase{8000.0, -1},
                                         SSlotCase{1e300, -1}, SSlotCase{-1e300, -1},
                                         SSlotCase{5000.0 + 2147483648.0 * 1000.0, -1},
                                         SSlotCase{std::numeric_limits<double>::quiet_NaN(), -1},
                                         SSlotCase{std::numeric_limits<double>::infinity(), -1}));

TEST(SignatureStateOrigin, NegativeFirstTimeIsReplacedByTheNextFrame) {
    StateHolder holder(3);
    const SFrame frame = MakeUniform(16, 16, {1, 1, 1});
    EXPECT_EQ(Add(holder, frame, -40.0), 1);
    EXPECT_EQ(holder.State().dFirstTimeMs, -40.0);
    EXPECT_EQ(Add(holder, frame, 0.0), 1);
    EXPECT_EQ(holder.State().dFirstTimeMs, 0.0);
    // 0 fixes the origin for good.
    EXPECT_EQ(Add(holder, frame, 1000.0), 1);
    EXPECT_EQ(holder.State().dFirstTimeMs, 0.0);
    EXPECT_EQ(Counts(holder.State()), (std::vector<int32_t>{2, 1, 0}));
}

TEST(SignatureStateOrigin, NaNFirstTimeDoesNotFixTheOrigin) {
    StateHolder holder(2);
    const SFrame frame = MakeUniform(16, 16, {1, 1, 1});
    EXPECT_EQ(Add(holder, frame, std::numeric_limits<double>::quiet_NaN()), 1);
    EXPECT_EQ(Add(holder, frame, 2000.0), 1);
    EXPECT_EQ(Add(holder, frame, 3000.0), 1);
    EXPECT_EQ(holder.State().dFirstTimeMs, 2000.0);
    EXPECT_EQ(Counts(holder.State()), (std::vector<int32_t>{1, 1}));
}

struct SBadFrameCase {
    const char* pszName;
    int32_t nWidth, nHeight, nStride;
    bool bNullPixels;
    bool bFixesOrigin; // refused after the origin step
};

class SignatureStateBadFrame : public testing::TestWithParam<SBadFrameCase> {};

TEST_P(SignatureStateBadFrame, IsRefusedAndNotCounted) {
    const SBadFrameCase& c = GetParam();
    StateHolder holder(2);
    const SFrame frame = MakeUniform(16, 16, {50, 50, 50});
    const uint8_t* pPixels = c.bNullPixels ? nullptr : frame.Top();
    EXPECT_EQ(AddFrame(holder.Cell(), pPixels, c.nWidth, c.nHeight, c.nStride, 2500.0), 0);
    EXPECT_EQ(holder.State().dFirstTimeMs, c.bFixesOrigin ? 2500.0 : -1.0);
    EXPECT_EQ(std::vector<int32_t>(holder.State().pnBase, holder.State().pnBase + 2 * 385),
              std::vector<int32_t>(2 * 385, 0));
    // The state still takes good frames afterwards, counted from the origin it has.
    EXPECT_EQ(Add(holder, frame, 3600.0), 1);
    const std::vector<int32_t> expected = c.bFixesOrigin ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{1, 0};
    EXPECT_EQ(Counts(holder.State()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignatureStateBadFrame,
                         testing::Values(SBadFrameCase{"ZeroWidth", 0, 16, 48, false, false},
                                         SBadFrameCase{"ZeroHeight", 16, 0, 48, false, false},
                                         SBadFrameCase{"ZeroStride", 16, 16, 0, false, false},
                                         SBadFrameCase{"NullPixels", 16, 16, 48, true, false},
                                         SBadFrameCase{"WidthOne", 1, 16, 48, false, true},
                                         SBadFrameCase{"HeightOne", 16, 1, 48, false, true},
                                         SBadFrameCase{"NegativeWidth", -16, 16, 48, false, true}),
                         [](const testing::TestParamInfo<SBadFrameCase>& info) {
                             return std::string(info.param.pszName);
                         });

TEST(SignatureStateAddFrame, EmptyCellTakesNothing) {
    SSignatureState* pNull = nullptr;
    const SFrame frame = MakeUniform(8, 8, {1, 2, 3});
    EXPECT_EQ(AddFrame(&pNull, frame.Top(), 8, 8, 24, 0.0), 0);
    EXPECT_EQ(AddFrame(nullptr, frame.Top(), 8, 8, 24, 0.0), 0);
}

struct SUniformCase {
    int32_t nWidth, nHeight;
    uint8_t byValue;
    int32_t nNorm;
};

void PrintTo(const SUniformCase& c, std::ostream* pOut) {
    *pOut << c.nWidth << "x" << c.nHeight << " of " << int(c.byValue) << " -> " << c.nNorm;
}

class SignatureStateUniform : public testing::TestWithParam<SUniformCase> {};

// A uniform frame's cells equal its average, so each normalised term is 16 x Q x 64 / P.
TEST_P(SignatureStateUniform, AddsMeanAndNormalisedTerm) {
    const SUniformCase& c = GetParam();
    StateHolder holder(2);
    const SFrame frame = MakeUniform(c.nWidth, c.nHeight, {c.byValue, c.byValue, c.byValue});
    ASSERT_EQ(Add(holder, frame, 0.0), 1);
    ASSERT_EQ(Add(holder, frame, 1000.0), 1);
    const SSignatureState& state = holder.State();
    EXPECT_EQ(Counts(state), (std::vector<int32_t>{1, 1}));
    for (int32_t s = 0; s < 2; ++s) {
        for (const int32_t* pnMean : {state.pnMeanR, state.pnMeanG, state.pnMeanB})
            EXPECT_EQ(Cells(pnMean, s), Filled(c.byValue));
        for (const int32_t* pnNorm : {state.pnNormR, state.pnNormG, state.pnNormB})
            EXPECT_EQ(Cells(pnNorm, s), Filled(c.nNorm));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SignatureStateUniform,
                         testing::Values(SUniformCase{64, 64, 128, 16}, SUniformCase{100, 100, 128, 15},
                                         SUniformCase{64, 64, 0, 0}, // black: sums of 0 taken as 1
                                         SUniformCase{7, 7, 90, 0},  // under 64 pixels: no area factor
                                         SUniformCase{2, 2, 255, 0}, SUniformCase{1920, 1080, 77, 16}));

// 64 x 64: red only on the left half, green everywhere, blue only on the top half. Every 8x8
// cell reads two source columns and rows inside one half, so the picture is exact.
SFrame MakeHalvesFrame() {
    return MakeFrame(64, 64, [](int32_t x, int32_t y) {
        return SBgr{static_cast<uint8_t>(y < 32 ? 60 : 0), 100, static_cast<uint8_t>(x < 32 ? 200 : 0)};
    });
}

// Expected cells of the halves frame: fnValue(row, column) per cell.
std::vector<int32_t> Picture(const std::function<int32_t(int32_t, int32_t)>& fnValue) {
    std::vector<int32_t> cells;
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c) cells.push_back(fnValue(r, c));
    return cells;
}

TEST(SignatureStateBlob, PlanesAndCellsInTheirOrder) {
    StateHolder holder(2);
    const SFrame frame = MakeHalvesFrame();
    ASSERT_EQ(Add(holder, frame, 0.0), 1);    // origin; second 0
    ASSERT_EQ(Add(holder, frame, 1500.0), 1); // second 1
    ASSERT_EQ(Add(holder, frame, 1999.0), 1); // second 1
    int32_t cbData = 0;
    const int32_t* pnBlob = FinalizeSignature(holder.Cell(), &cbData);
    ASSERT_EQ(pnBlob, holder.State().pnBase);
    ASSERT_EQ(cbData, 2 * 1540);

    const auto left = [](int32_t nInside) { return [nInside](int32_t, int32_t c) { return c < 4 ? nInside : 0; }; };
    const auto top = [](int32_t nInside) { return [nInside](int32_t r, int32_t) { return r < 4 ? nInside : 0; }; };
    // Per plane, in blob order: red 200 on half the frame is 32 against its mean of 100.
    const std::vector<int32_t> expectedPlanes[6] = {Picture(left(32)),  Filled(16),  Picture(top(32)),
                                                    Picture(left(200)), Filled(100), Picture(top(60))};
    for (int32_t nPlane = 0; nPlane < 6; ++nPlane)
        for (int32_t s = 0; s < 2; ++s)
            EXPECT_EQ(Cells(pnBlob + nPlane * 128, s), expectedPlanes[nPlane]) << "plane " << nPlane << " second " << s;
    EXPECT_EQ(pnBlob[768], 1);
    EXPECT_EQ(pnBlob[769], 2);
}

TEST(SignatureStateFinalize, AveragesTruncateTowardZero) {
    StateHolder holder(2);
    for (const uint8_t byRed : {33, 33, 34}) ASSERT_EQ(Add(holder, MakeUniform(16, 16, {0, 0, byRed}), 100.0), 1);
    SSignatureState& state = holder.State();
    ASSERT_EQ(state.pnMeanR[0], 100);
    // A wrapped normalised sum in the second slot.
    state.pnNormG[64 + 5] = -7;
    state.pnCount[1] = 2;
    int32_t cbData = 0;
    FinalizeSignature(holder.Cell(), &cbData);
    EXPECT_EQ(Cells(state.pnMeanR, 0), Filled(33));
    EXPECT_EQ(state.pnCount[0], 3);
    EXPECT_EQ(state.pnNormG[64 + 5], -3);
    EXPECT_EQ(state.pnCount[1], 2);
}

TEST(SignatureStateFinalize, UntouchedStateGivesZeroBlob) {
    StateHolder holder(4);
    int32_t cbData = 0;
    const int32_t* pnBlob = FinalizeSignature(holder.Cell(), &cbData);
    ASSERT_EQ(cbData, 4 * 1540);
    std::vector<uint8_t> bytes(static_cast<size_t>(cbData), 0xFF);
    std::memcpy(bytes.data(), pnBlob, bytes.size());
    EXPECT_EQ(bytes, std::vector<uint8_t>(bytes.size(), 0));
}

// One bright pixel in a black 1032 x 1032 frame is the whole of cell 0's source (its
// coordinate falls on the pixel), so the cell's term is the area factor, about 2^24, and 128
// frames in one second carry the normalised sum past 2^31, where it wraps.
TEST(SignatureStateFinalize, NormalisedSumsWrapModulo32Bits) {
    StateHolder holder(1);
    const SFrame frame = MakeFrame(1032, 1032, [](int32_t x, int32_t y) {
        return SBgr{0, 0, static_cast<uint8_t>(x == 64 && y == 64 ? 255 : 0)};
    });
    ASSERT_EQ(Add(holder, frame, 0.0), 1);
    SSignatureState& state = holder.State();
    const int32_t nCell = state.pnMeanR[0];
    ASSERT_GT(nCell, 0);
    const uint64_t nFactor = 1032 * 1032 / 64 * 1024;
    const uint64_t nTerm = static_cast<uint64_t>(nCell) * nFactor / 255;
    ASSERT_EQ(static_cast<uint64_t>(state.pnNormR[0]), nTerm);
    const int32_t nFrames = static_cast<int32_t>((uint64_t{1} << 31) / nTerm) + 1;
    for (int32_t i = 1; i < nFrames; ++i) ASSERT_EQ(Add(holder, frame, 10.0), 1);
    const auto nWrapped = static_cast<int32_t>(static_cast<uint32_t>(nTerm * nFrames));
    ASSERT_LT(nWrapped, 0);
    EXPECT_EQ(state.pnNormR[0], nWrapped);
    EXPECT_EQ(state.pnMeanR[0], nCell * nFrames);
    int32_t cbData = 0;
    FinalizeSignature(holder.Cell(), &cbData);
    EXPECT_EQ(state.pnNormR[0], nWrapped / nFrames);
    EXPECT_LT(state.pnNormR[0], 0);
    EXPECT_EQ(state.pnMeanR[0], nCell);
}

// Seconds of a state fed frames of changing sizes and layouts match fresh states fed one
// frame each: the kept resize record never serves a frame of another size.
TEST(SignatureStateAddFrame, ChangingFrameSizesMatchFreshStates) {
    const auto pattern = [](int32_t x, int32_t y) {
        return SBgr{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(x * y), static_cast<uint8_t>(255 - y * 3)};
    };
    std::vector<SFrame> frames = {MakeFrame(64, 48, pattern),     MakeFrame(100, 48, pattern),
                                  MakeFrame(100, 75, pattern),    MakeFrame(64, 48, pattern),
                                  MakeFrame(64, 48, pattern, 13), MakeFrame(3, 5, pattern)};
    // Frame 6: frame 0 stored bottom-up, addressed from its last row with a negative step.
    SFrame flipped = MakeFrame(64, 48, [&](int32_t x, int32_t y) { return pattern(x, 47 - y); });
    const int32_t nSeconds = static_cast<int32_t>(frames.size()) + 1;

    StateHolder shared(nSeconds);
    for (size_t i = 0; i < frames.size(); ++i) {
        // A refused frame before frame 3 leaves nothing behind for it.
        if (i == 3) {
            ASSERT_EQ(Add(shared, MakeFrame(1, 48, pattern), 2500.0), 0);
        }
        ASSERT_EQ(Add(shared, frames[i], 1000.0 * i), 1) << i;
    }
    ASSERT_EQ(
        AddFrame(shared.Cell(), flipped.Top() + 47 * flipped.nStride, 64, 48, -flipped.nStride, 1000.0 * frames.size()),
        1);

    for (int32_t s = 0; s < nSeconds; ++s) {
        const SFrame& frame = s < static_cast<int32_t>(frames.size()) ? frames[s] : frames[0];
        StateHolder fresh(1);
        ASSERT_EQ(Add(fresh, frame, 0.0), 1);
        const SSignatureState& a = shared.State();
        const SSignatureState& b = fresh.State();
        const int32_t* apnShared[6] = {a.pnNormR, a.pnNormG, a.pnNormB, a.pnMeanR, a.pnMeanG, a.pnMeanB};
        const int32_t* apnFresh[6] = {b.pnNormR, b.pnNormG, b.pnNormB, b.pnMeanR, b.pnMeanG, b.pnMeanB};
        for (int nPlane = 0; nPlane < 6; ++nPlane)
            EXPECT_EQ(Cells(apnShared[nPlane], s), Cells(apnFresh[nPlane], 0)) << "second " << s << " plane " << nPlane;
    }
    // The padded and flipped copies of frame 0 give its picture too.
    for (const int32_t s : {4, 6}) EXPECT_EQ(Cells(shared.State().pnMeanG, s), Cells(shared.State().pnMeanG, 0)) << s;
}

} // namespace
} // namespace korlan
