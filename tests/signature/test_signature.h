// A signature blob built cell by cell for tests and benchmarks.
#pragma once

#include <cstdint>

#include "Korlan.h"
#include <random>
#include <vector>

namespace korlan {
namespace test {

constexpr int32_t kMeanRed = 0, kMeanGreen = 1, kMeanBlue = 2;

struct STestSignature {
    /// nSeconds seconds, every cell 0, plus nExtraBytes bytes after the last whole second.
    explicit STestSignature(int32_t nSeconds, int32_t nExtraBytes = 0)
        : m_nSeconds(nSeconds), m_nExtraBytes(nExtraBytes), m_anCells(nSeconds * 385 + (nExtraBytes + 3) / 4) {}

    int32_t& Mean(int32_t nChannel, int32_t nSecond, int32_t nCell) {
        return m_anCells[(3 + nChannel) * 64 * m_nSeconds + nSecond * 64 + nCell];
    }
    int32_t Mean(int32_t nChannel, int32_t nSecond, int32_t nCell) const {
        return m_anCells[(3 + nChannel) * 64 * m_nSeconds + nSecond * 64 + nCell];
    }
    int32_t& Count(int32_t nSecond) { return m_anCells[384 * m_nSeconds + nSecond]; }

    /// Every mean cell of a second set to nValue, its count to nFrames.
    void FillSecond(int32_t nSecond, int32_t nValue, int32_t nFrames) {
        for (int32_t ch = 0; ch < 3; ++ch)
            for (int32_t c = 0; c < 64; ++c) Mean(ch, nSecond, c) = nValue;
        Count(nSecond) = nFrames;
    }

    /// Every cell (normalised, mean, count and the extra bytes) drawn from [nLow, nHigh]; each
    /// count is then zeroed with probability dGapShare.
    void Randomise(std::mt19937& rng, int32_t nLow, int32_t nHigh, double dGapShare) {
        std::uniform_int_distribution<int32_t> value(nLow, nHigh);
        for (int32_t& n : m_anCells) n = value(rng);
        std::bernoulli_distribution gap(dGapShare);
        for (int32_t s = 0; s < m_nSeconds; ++s)
            if (gap(rng))
                Count(s) = 0;
            else if (Count(s) == 0)
                Count(s) = 1;
    }

    const int32_t* Data() const { return m_anCells.data(); }
    int32_t* Cells() { return m_anCells.data(); }
    int32_t Bytes() const { return m_nSeconds * 1540 + m_nExtraBytes; }
    int32_t Seconds() const { return m_nSeconds; }

    /// A record whose blob is this signature (not owned: never pass it to SignVideoFree).
    SVideoSignature Record() {
        return SVideoSignature{reinterpret_cast<uint8_t*>(m_anCells.data()), Bytes(), 0, 0, 0, 0, 0};
    }

    int32_t m_nSeconds;
    int32_t m_nExtraBytes;
    std::vector<int32_t> m_anCells;
};

} // namespace test
} // namespace korlan
