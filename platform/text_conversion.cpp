/*
 * Decodes UTF-8 into UTF-16 code units. ReadUtf8Char takes one code point from a byte range and
 * turns any malformed or cut-off sequence into U+FFFD, and EncodeUtf16 writes that code point as
 * one unit or as a surrogate pair. Utf8ToUtf16 runs the two over the input, and on Windows hands
 * the whole job to MultiByteToWideChar. With cchOut 0 it only counts units.
 */
#include "platform/text_conversion.h"

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace korlan {

namespace {

constexpr uint32_t kReplacementChar = 0xFFFD;

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

// Needs *ppText < pEnd, since the lead byte is read unchecked. For example, E2 82 AC gives 2, then
// 0x82, then 0x20AC, and advances three bytes.
uint32_t ReadUtf8Char(const char** ppText, const char* pEnd) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*ppText);
    const unsigned char* pStop = reinterpret_cast<const unsigned char*>(pEnd);
    const unsigned char c = *p++;
    if (c < 0x80) {
        *ppText = reinterpret_cast<const char*>(p);
        return c;
    }
    // Length and the allowed range of the second byte, which excludes overlong forms,
    // surrogates and code points above U+10FFFF.
    int nTrail;
    unsigned char nLow = 0x80, nHigh = 0xBF;
    uint32_t nCodePoint;
    if (c >= 0xC2 && c <= 0xDF) {
        nTrail = 1;
        nCodePoint = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        nTrail = 2;
        nCodePoint = c & 0x0F;
        if (c == 0xE0) nLow = 0xA0;
        if (c == 0xED) nHigh = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        nTrail = 3;
        nCodePoint = c & 0x07;
        if (c == 0xF0) nLow = 0x90;
        if (c == 0xF4) nHigh = 0x8F;
    } else {
        *ppText = reinterpret_cast<const char*>(p);
        // A stray continuation byte, C0, C1 or F5 to FF uses up just that one byte.
        return kReplacementChar;
    }
    for (int i = 0; i < nTrail; ++i) {
        // A piece that breaks off becomes one replacement; the breaking byte starts anew.
        if (p == pStop || !IsContinuation(*p) || (i == 0 && (*p < nLow || *p > nHigh))) {
            *ppText = reinterpret_cast<const char*>(p);
            return kReplacementChar;
        }
        nCodePoint = (nCodePoint << 6) | (*p++ & 0x3F);
    }
    *ppText = reinterpret_cast<const char*>(p);
    return nCodePoint;
}

// Expects at most 0x10FFFF, as ReadUtf8Char yields. For example, 0x1F600 less 0x10000 is 0xF600,
// which gives D83D then DE00.
int32_t EncodeUtf16(uint32_t nCodePoint, KorlanChar16* pwszOut) {
    if (nCodePoint < 0x10000) {
        pwszOut[0] = static_cast<KorlanChar16>(nCodePoint);
        return 1;
    }
    nCodePoint -= 0x10000;
    pwszOut[0] = static_cast<KorlanChar16>(0xD800 + (nCodePoint >> 10));
    pwszOut[1] = static_cast<KorlanChar16>(0xDC00 + (nCodePoint & 0x3FF));
    return 2;
}

int32_t Utf8ToUtf16(const char* pszText, int32_t cbText, KorlanChar16* pwszOut, int32_t cchOut) {
#ifdef _WIN32
    return MultiByteToWideChar(CP_UTF8, 0, pszText, cbText, pwszOut, cchOut);
#else
    if (pszText == nullptr || cbText == 0 || cbText < -1 || cchOut < 0 || (cchOut > 0 && pwszOut == nullptr)) {
        return 0;
    }
    // With -1 the terminating NUL is converted too, so the count includes a zero unit.
    const size_t cbInput = cbText == -1 ? std::strlen(pszText) + 1 : static_cast<size_t>(cbText);
    if (cbInput > INT32_MAX) {
        return 0;
    }
    const char* p = pszText;
    const char* pEnd = pszText + cbInput;
    int64_t nWritten = 0;
    KorlanChar16 aUnits[2];
    while (p < pEnd) {
        const int32_t nUnits = EncodeUtf16(ReadUtf8Char(&p, pEnd), aUnits);
        if (cchOut > 0) {
            // A buffer that proves too small yields 0, with the units before it already written.
            if (nWritten + nUnits > cchOut) {
                return 0;
            }
            for (int32_t i = 0; i < nUnits; ++i) pwszOut[nWritten + i] = aUnits[i];
        }
        nWritten += nUnits;
    }
    // Each input byte yields at most one code unit, so the count fits the 32-bit input size.
    return static_cast<int32_t>(nWritten);
#endif
}

} // namespace korlan
