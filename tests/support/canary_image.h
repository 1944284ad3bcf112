// Canaries around an image: the bytes before, between and after its rows belong to one buffer,
// so a test that checks or compares the whole buffer also proves that a call wrote nothing
// outside the pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace korlan {
namespace testing_support {

/// Where two buffers of one size first differ, or an empty string when they are equal.
inline std::string FirstDifference(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected) {
    if (actual.size() != expected.size())
        return "buffer of " + std::to_string(actual.size()) + " bytes, expected " + std::to_string(expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        if (actual[i] != expected[i]) {
            std::ostringstream os;
            os << "buffer byte " << i << " is " << int{actual[i]} << ", expected " << int{expected[i]};
            return os.str();
        }
    }
    return {};
}

/// nHeight rows of nRowBytes, nStep bytes apart (a negative step puts the first row highest),
/// with at least nMargin canary bytes before the lowest and after the highest row. The lowest
/// row starts nMisalign bytes past a 64-byte boundary.
class CCanaryImage {
public:
    static constexpr int32_t kDefaultMargin = 64;

    CCanaryImage(int32_t nRowBytes, int32_t nHeight, int32_t nStep, int32_t nMisalign = 0,
                 int32_t nMargin = kDefaultMargin)
        : m_nRowBytes(nRowBytes), m_nHeight(nHeight), m_nStep(nStep) {
        const int64_t nStepAbs = nStep < 0 ? -int64_t{nStep} : nStep;
        const int64_t nSpan = (nHeight - 1) * nStepAbs + nRowBytes;
        const int64_t nLead = (int64_t{nMargin} + 63) / 64 * 64;
        m_abBytes.resize(size_t(64 + nLead + nMisalign + nSpan + nMargin));
        const uintptr_t nAddress = reinterpret_cast<uintptr_t>(m_abBytes.data());
        const int64_t nBase = int64_t((64 - nAddress % 64) % 64);
        m_nFirstRow = nBase + nLead + nMisalign + (nStep < 0 ? (nHeight - 1) * nStepAbs : 0);
    }

    /// Random pixels and canaries.
    void Fill(std::mt19937& rng) {
        for (uint8_t& b : m_abBytes) b = uint8_t(rng());
    }
    void Fill(uint8_t byValue) { m_abBytes.assign(m_abBytes.size(), byValue); }

    uint8_t* First() { return m_abBytes.data() + m_nFirstRow; }
    int32_t Step() const { return m_nStep; }

    /// The index in Bytes() of byte nByte of row nRow.
    size_t Offset(int32_t nByte, int32_t nRow) const { return size_t(m_nFirstRow + int64_t{nRow} * m_nStep + nByte); }

    std::vector<uint8_t>& Bytes() { return m_abBytes; }
    const std::vector<uint8_t>& Bytes() const { return m_abBytes; }

    /// The rows' bytes, packed.
    std::vector<uint8_t> Rows() const {
        std::vector<uint8_t> out;
        out.reserve(size_t(m_nRowBytes) * m_nHeight);
        for (int32_t r = 0; r < m_nHeight; ++r)
            out.insert(out.end(), m_abBytes.begin() + Offset(0, r), m_abBytes.begin() + Offset(m_nRowBytes, r));
        return out;
    }

    /// The first byte outside the rows that is not byCanary, or an empty string.
    std::string ChangedCanary(uint8_t byCanary) const {
        std::vector<uint8_t> expected(m_abBytes.size(), byCanary);
        for (int32_t r = 0; r < m_nHeight; ++r)
            for (int32_t k = 0; k < m_nRowBytes; ++k) expected[Offset(k, r)] = m_abBytes[Offset(k, r)];
        return FirstDifference(m_abBytes, expected);
    }

private:
    int32_t m_nRowBytes;
    int32_t m_nHeight;
    int32_t m_nStep;
    std::vector<uint8_t> m_abBytes;
    int64_t m_nFirstRow = 0;
};

} // namespace testing_support
} // namespace korlan
