/*
 * Formats printf-style text into a caller's UTF-16 buffer. FormatWide gathers its arguments and
 * hands them to FormatWideV, which walks the format one code unit at a time and feeds literal
 * units and converted arguments to a CWideWriter. The writer's fill length and full flag are its
 * only state, and Finish must come last because it writes the terminator after whatever fit.
 */
#include "platform/wide_format.h"

#include <cstring>

#include "platform/text_conversion.h"

namespace korlan {

namespace {

bool IsHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Appends code units to a fixed buffer, keeping room for the terminator; once full, drops the rest.
class CWideWriter {
public:
    // One unit is held back for the NUL that Finish writes, so with cchBuffer 1 nothing fits and
    // the result is empty.
    CWideWriter(KorlanChar16* pwszBuffer, int32_t cchBuffer) : m_pwsz(pwszBuffer), m_nCapacity(cchBuffer - 1) {}

    // Appends one character's code units, or nothing when they do not all fit.
    void PutUnits(const KorlanChar16* pUnits, int32_t nUnits) {
        // The full flag is sticky: once one character is refused, a shorter later one is dropped
        // too, so the output stays a prefix of the whole result.
        if (m_bFull || m_nLength + nUnits > m_nCapacity) {
            m_bFull = true;
            return;
        }
        for (int32_t i = 0; i < nUnits; ++i) m_pwsz[m_nLength++] = pUnits[i];
    }

    void PutUnit(KorlanChar16 c) { PutUnits(&c, 1); }

    void PutWideString(const KorlanChar16* pwsz) {
        for (; *pwsz != 0 && !m_bFull; ++pwsz) {
            // A high surrogate followed by a low one goes as one two-unit character, so a cut
            // never falls between them.
            const int32_t nUnits = IsHighSurrogate(pwsz[0]) && pwsz[1] >= 0xDC00 && pwsz[1] <= 0xDFFF ? 2 : 1;
            PutUnits(pwsz, nUnits);
            pwsz += nUnits - 1;
        }
    }

    void PutNarrowString(const char* psz) {
        const char* pEnd = psz + std::strlen(psz);
        KorlanChar16 aUnits[2];
        while (psz < pEnd && !m_bFull) {
            PutUnits(aUnits, EncodeUtf16(ReadUtf8Char(&psz, pEnd), aUnits));
        }
    }

    void PutInt(int nValue) {
        char achDigits[16];
        int32_t n = 0;
        // Work on the unsigned magnitude so that INT_MIN needs no special case.
        unsigned int nMagnitude =
            nValue < 0 ? 0u - static_cast<unsigned int>(nValue) : static_cast<unsigned int>(nValue);
        // Digits come out least significant first and are replayed backwards: -305 stores
        // '5','0','3' and writes '-','3','0','5'.
        do {
            achDigits[n++] = static_cast<char>('0' + nMagnitude % 10);
            nMagnitude /= 10;
        } while (nMagnitude != 0);
        if (nValue < 0) PutUnit('-');
        while (n > 0) PutUnit(static_cast<KorlanChar16>(achDigits[--n]));
    }

    int32_t Finish() {
        m_pwsz[m_nLength] = 0;
        return m_nLength;
    }

private:
    KorlanChar16* m_pwsz;
    int32_t m_nCapacity;
    int32_t m_nLength = 0;
    bool m_bFull = false;
};

} // namespace

int32_t FormatWideV(KorlanChar16* pwszBuffer, int32_t cchBuffer, const KorlanChar16* pwszFormat, va_list args) {
    if (pwszBuffer == nullptr || cchBuffer < 1) {
        return 0;
    }
    CWideWriter writer(pwszBuffer, cchBuffer);
    for (const KorlanChar16* p = pwszFormat; p != nullptr && *p != 0; ++p) {
        // A '%' as the last unit of the format is copied as a plain character.
        if (*p != '%' || p[1] == 0) {
            writer.PutUnit(*p);
            continue;
        }
        switch (*++p) {
            case 's': {
                const KorlanChar16* pwsz = va_arg(args, const KorlanChar16*);
                writer.PutWideString(pwsz != nullptr ? pwsz : KORLAN_WIDE("(null)"));
                break;
            }
            case 'S': {
                const char* psz = va_arg(args, const char*);
                writer.PutNarrowString(psz != nullptr ? psz : "(null)");
                break;
            }
            case 'd': writer.PutInt(va_arg(args, int)); break;
            case '%': writer.PutUnit('%'); break;
            // An unknown conversion consumes no argument.
            default:
                writer.PutUnit('%');
                writer.PutUnit(*p);
                break;
        }
    }
    return writer.Finish();
}

int32_t FormatWide(KorlanChar16* pwszBuffer, int32_t cchBuffer, const KorlanChar16* pwszFormat, ...) {
    va_list args;
    va_start(args, pwszFormat);
    const int32_t nLength = FormatWideV(pwszBuffer, cchBuffer, pwszFormat, args);
    va_end(args);
    return nLength;
}

} // namespace korlan
