#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>

#include "Korlan.h"
#include "signature/compare.h"
#include "signature/compare_reference.h"
#include "signature/test_signature.h"

namespace korlan {
namespace {

using test::kMeanBlue;
using test::ReferenceCompareSignatures;
using test::STestSignature;

double Compare(const STestSignature& a, const STestSignature& b, int32_t nMaxShift) {
    return CompareSignatures(a.Data(), a.Bytes(), b.Data(), b.Bytes(), nMaxShift);
}

uint64_t Bits(double d) {
    uint64_t n;
    std::memcpy(&n, &d, sizeof n);
    return n;
}

// Every mean cell of B is 10 below A's: (192 x 100 x 0.0625 / 100.0) / 1 = 12.0.
TEST(CompareSignatures, UniformDifferenceOfTenScoresTwelve) {
    STestSignature a(1), b(1);
    a.FillSecond(0, 110, 3);
    b.FillSecond(0, 100, 1);
    EXPECT_EQ(Compare(a, b, 0), 12.0);
    EXPECT_EQ(Compare(b, a, 0), 12.0);

    SVideoSignature videoA = a.Record(), videoB = b.Record();
    double dDiff = -1.0;
    EXPECT_EQ(SignVideoDiff(&videoA, &videoB, &dDiff, nullptr, 3), 0);
    EXPECT_EQ(dDiff, 12.0);
}

TEST(CompareSignatures, SelfComparisonIsZeroUnlessNoSecondHasFrames) {
    STestSignature a(4);
    for (int32_t s = 0; s < 4; ++s) a.FillSecond(s, 40 * s, s == 2 ? 1 : 0);
    EXPECT_EQ(Compare(a, a, 0), 0.0);
    a.Count(2) = 0;
    EXPECT_EQ(Compare(a, a, 0), 10000.0);
    EXPECT_EQ(Compare(a, a, 100), 10000.0);
}

// A negative bound or a blob shorter than one second must not touch the blob at all.
TEST(CompareSignatures, NothingToPairReadsNoBlob) {
    STestSignature a(2);
    a.FillSecond(0, 5, 1);
    EXPECT_EQ(CompareSignatures(nullptr, 1540 * 3, nullptr, 1540 * 3, -1), 10000.0);
    EXPECT_EQ(CompareSignatures(nullptr, 1540 * 3, nullptr, 1540 * 3, INT_MIN), 10000.0);
    EXPECT_EQ(CompareSignatures(a.Data(), a.Bytes(), nullptr, 1539, 5), 10000.0);
    EXPECT_EQ(CompareSignatures(nullptr, 0, a.Data(), a.Bytes(), 5), 10000.0);
    EXPECT_EQ(CompareSignatures(nullptr, -1540, a.Data(), a.Bytes(), 5), 10000.0);

    SVideoSignature empty{nullptr, 0, 0, 0, 0, 0, 0};
    double dDiff = -1.0;
    EXPECT_EQ(SignVideoDiff(&empty, &empty, &dDiff, nullptr, 10), 0);
    EXPECT_EQ(dDiff, 10000.0);
    // Null pointers are refused rather than followed.
    dDiff = -1.0;
    EXPECT_EQ(SignVideoDiff(nullptr, &empty, &dDiff, nullptr, 10), 0);
    EXPECT_EQ(SignVideoDiff(&empty, nullptr, &dDiff, nullptr, 10), 0);
    EXPECT_EQ(SignVideoDiff(&empty, &empty, nullptr, nullptr, 10), 0);
    EXPECT_EQ(dDiff, -1.0);
}

// A's only second meets B's only second with frames at shift 5 (or -5 when swapped).
TEST(CompareSignatures, PairingsBeyondTheBoundAreNotConsidered) {
    STestSignature a(1), b(6);
    a.FillSecond(0, 110, 1);
    for (int32_t s = 0; s < 5; ++s) b.FillSecond(s, 110, 0);
    b.FillSecond(5, 100, 2);
    EXPECT_EQ(Compare(a, b, 4), 10000.0);
    EXPECT_EQ(Compare(a, b, 5), 12.0);
    EXPECT_EQ(Compare(b, a, 4), 10000.0);
    EXPECT_EQ(Compare(b, a, 5), 12.0);
}

// Seconds without frames on either side are left out, not counted as differences.
TEST(CompareSignatures, SecondsWithoutFramesAreLeftOut) {
    STestSignature a(5), b(5);
    for (int32_t s = 0; s < 5; ++s) {
        a.FillSecond(s, 20 * s, 1);
        b.FillSecond(s, 20 * s, 1);
    }
    a.FillSecond(2, 250, 0); // a gap whose stale means differ from B's
    b.FillSecond(2, 0, 0);
    EXPECT_EQ(Compare(a, b, 0), 0.0);
    b.Count(2) = 7; // only A has the gap
    EXPECT_EQ(Compare(a, b, 0), 0.0);
    b.Count(3) = 0;
    a.Mean(kMeanBlue, 3, 17) = 99; // a difference in a second that only B leaves out
    EXPECT_EQ(Compare(a, b, 0), 0.0);
}

// 1540 x 3 + 100 bytes hold 3 seconds, planes placed for 3; the tail is never read.
TEST(CompareSignatures, BytesBeyondTheLastWholeSecondAreIgnored) {
    std::mt19937 rng(7);
    STestSignature whole(3), tailed(3, 100);
    whole.Randomise(rng, 0, 255, 0.0);
    std::memcpy(tailed.Cells(), whole.Data(), whole.Bytes());
    for (int32_t i = 0; i < 25; ++i) tailed.Cells()[3 * 385 + i] = 1000000 + i;
    EXPECT_EQ(Compare(whole, tailed, 0), 0.0);
    EXPECT_EQ(Bits(Compare(whole, tailed, 2)),
              Bits(ReferenceCompareSignatures(whole.Data(), whole.Bytes(), tailed.Data(), tailed.Bytes(), 2)));
}

// The largest bound tries every shift that can pair a second, down to the extreme ones (the
// last second of one signature against the first of the other), and returns at once.
TEST(CompareSignatures, LargestBoundEqualsTheLongerLength) {
    const struct { int32_t nSecondA, nSecondB; } aExtremes[] = {{0, 13}, {8, 0}};
    for (const auto& extreme : aExtremes) {
        SCOPED_TRACE(testing::Message() << "A second " << extreme.nSecondA << ", B second " << extreme.nSecondB);
        std::mt19937 rng(11);
        STestSignature a(9), b(14);
        a.Randomise(rng, 0, 255, 0.2);
        b.Randomise(rng, 0, 255, 0.2);
        a.FillSecond(extreme.nSecondA, 0, 1);
        b.FillSecond(extreme.nSecondB, 0, 1);
        const double dLongest = ReferenceCompareSignatures(a.Data(), a.Bytes(), b.Data(), b.Bytes(), 14);
        EXPECT_EQ(dLongest, 0.0);
        EXPECT_GT(Compare(a, b, 7), 0.0);
        EXPECT_EQ(Bits(Compare(a, b, INT_MAX)), Bits(dLongest));
        EXPECT_EQ(Bits(Compare(b, a, INT_MAX)), Bits(dLongest));
    }
}

struct SRandomCase {
    const char* pszName;
    int32_t nSecondsA, nSecondsB, nExtraBytes;
    int32_t nLow, nHigh; // range of every cell
    double dGapShare;
    int32_t nMaxShift;
    int32_t nNearDelta; // when > 0, B's means are A's plus at most this much, wrapping
};

void PrintTo(const SRandomCase& c, std::ostream* pOs) { *pOs << c.pszName; }

// Scores of unrelated blobs with huge values all exceed 10000.0 and show nothing; B's means
// made close to A's (modulo 2^32) give real scores from wrapped differences.
void MakeNear(const STestSignature& a, STestSignature& b, int32_t nDelta, std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> delta(-nDelta, nDelta);
    for (int32_t s = 0; s < b.Seconds(); ++s)
        for (int32_t ch = 0; ch < 3; ++ch)
            for (int32_t c = 0; c < 64; ++c)
                b.Mean(ch, s, c) = static_cast<int32_t>(static_cast<uint32_t>(a.Mean(ch, s % a.Seconds(), c)) +
                                                        static_cast<uint32_t>(delta(rng)));
}

class CompareMatchesReference : public testing::TestWithParam<SRandomCase> {};

// Bit for bit, in both orders, on many random pairs of blobs.
TEST_P(CompareMatchesReference, OnRandomBlobs) {
    const SRandomCase& c = GetParam();
    for (uint32_t nSeed = 1; nSeed <= 20; ++nSeed) {
        SCOPED_TRACE(testing::Message() << "seed " << nSeed);
        std::mt19937 rng(nSeed);
        STestSignature a(c.nSecondsA, c.nExtraBytes), b(c.nSecondsB);
        a.Randomise(rng, c.nLow, c.nHigh, c.dGapShare);
        b.Randomise(rng, c.nLow, c.nHigh, c.dGapShare);
        if (c.nNearDelta > 0) MakeNear(a, b, c.nNearDelta, rng);
        const double dExpected = ReferenceCompareSignatures(a.Data(), a.Bytes(), b.Data(), b.Bytes(), c.nMaxShift);
        const double dSwapped = ReferenceCompareSignatures(b.Data(), b.Bytes(), a.Data(), a.Bytes(), c.nMaxShift);
        EXPECT_EQ(Bits(Compare(a, b, c.nMaxShift)), Bits(dExpected)) << dExpected;
        EXPECT_EQ(Bits(Compare(b, a, c.nMaxShift)), Bits(dSwapped)) << dSwapped;
        EXPECT_EQ(Bits(dExpected), Bits(dSwapped));
        EXPECT_TRUE(std::isfinite(dExpected));
        EXPECT_LE(dExpected, 10000.0);
        if (c.nNearDelta > 0) {
            EXPECT_LT(dExpected, 10000.0) << "the case shows nothing";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blobs, CompareMatchesReference,
    testing::Values(SRandomCase{"ComputedRange", 37, 23, 0, 0, 255, 0.1, 40, 0},
                    SRandomCase{"ComputedRangeSmallBound", 50, 50, 700, 0, 255, 0.3, 3, 0},
                    SRandomCase{"ComputedRangeNear", 20, 31, 0, 0, 255, 0.1, 31, 30},
                    // Long enough to be paired in several tiles of each signature.
                    SRandomCase{"SeveralTiles", 150, 201, 0, 0, 255, 0.1, 210, 0},
                    SRandomCase{"SeveralTilesNarrowBound", 200, 170, 0, 0, 255, 0.1, 70, 0},
                    // The widest values whose differences stay exact in 32-bit integer totals, and beyond.
                    SRandomCase{"PackedLimits", 12, 17, 0, -1024, 1023, 0.1, 20, 0},
                    SRandomCase{"JustBeyondPackedLimits", 12, 17, 0, -1025, 1024, 0.1, 20, 0},
                    SRandomCase{"JustBeyondPackedLimitsNear", 12, 17, 0, -1025, 1024, 0.1, 20, 20},
                    // Loaded blobs may hold anything.
                    SRandomCase{"AnyInt32", 12, 17, 3, INT32_MIN, INT32_MAX, 0.1, 20, 0},
                    SRandomCase{"AnyInt32Near", 12, 17, 3, INT32_MIN, INT32_MAX, 0.1, 20, 40},
                    SRandomCase{"AnyInt32NearMostlyGaps", 30, 25, 0, INT32_MIN, INT32_MAX, 0.5, 35, 40},
                    // Means at the top of the range whose neighbours in B wrap round to the bottom.
                    SRandomCase{"WrappingNear", 12, 17, 0, INT32_MAX - 40, INT32_MAX, 0.1, 20, 40}),
    [](const testing::TestParamInfo<SRandomCase>& info) { return info.param.pszName; });

// The largest total the integer path may meet: every difference 2047, in the first of 60
// otherwise identical seconds (so that the score stays below 10000.0 and is returned).
TEST(CompareSignatures, ExtremePackedValuesMatchReference) {
    std::mt19937 rng(3);
    STestSignature a(60), b(60);
    a.Randomise(rng, -1024, 1023, 0.0);
    std::memcpy(b.Cells(), a.Data(), a.Bytes());
    a.FillSecond(0, 1023, 1);
    b.FillSecond(0, -1024, 1);
    const double dExpected = ReferenceCompareSignatures(a.Data(), a.Bytes(), b.Data(), b.Bytes(), 0);
    EXPECT_EQ(dExpected, (192.0 * 2047 * 2047 * 0.0625 / 100.0) / 60);
    EXPECT_EQ(Bits(Compare(a, b, 0)), Bits(dExpected));
    EXPECT_EQ(Bits(Compare(b, a, 0)), Bits(dExpected));
}

// Gaps may hold anything; only seconds with frames decide how the totals are formed.
TEST(CompareSignatures, StaleValuesInGapsDoNotMatter) {
    std::mt19937 rng(5);
    STestSignature a(10), b(10);
    a.Randomise(rng, 0, 255, 0.0);
    b.Randomise(rng, 0, 255, 0.0);
    a.FillSecond(4, INT32_MAX, 0);
    b.FillSecond(6, INT32_MIN, 0);
    const double dExpected = ReferenceCompareSignatures(a.Data(), a.Bytes(), b.Data(), b.Bytes(), 9);
    EXPECT_EQ(Bits(Compare(a, b, 9)), Bits(dExpected));
}

} // namespace
} // namespace korlan
