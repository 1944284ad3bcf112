/*
 * Turns NUL-terminated UTF-16 into UTF-8 and opens files by a UTF-16 name. On Windows the name
 * goes straight to _wfopen with a widened mode; elsewhere the UTF-8 form of the name goes to
 * fopen.
 */
#include "platform/wide_path.h"

#include <cerrno>

namespace korlan {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Picks the one- to four-byte form by range; U+20AC, for example, becomes E2 82 AC.
void AppendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string Utf16ToUtf8(const KorlanChar16* pwszText) {
    std::string text;
    if (!pwszText) return text;
    for (const KorlanChar16* p = pwszText; *p; ++p) {
        // The cast to char16_t keeps the value within 0 to 0xFFFF whatever the width of
        // KorlanChar16.
        char32_t c = static_cast<char16_t>(*p);
        if (IsHighSurrogate(c) && IsLowSurrogate(static_cast<char16_t>(p[1]))) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(p[1]) - 0xDC00);
            ++p;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            // Encoding a lone surrogate would give bytes that are not UTF-8.
            c = kReplacementCharacter;
        }
        AppendUtf8(text, c);
    }
    return text;
}

FILE* OpenWidePath(const KorlanChar16* pwszPath, const char* pszMode) {
    if (!pwszPath || !pszMode) {
        errno = EINVAL;
        return nullptr;
    }
    try {
#ifdef _WIN32
        std::wstring wideMode(pszMode, pszMode + std::char_traits<char>::length(pszMode));
        return _wfopen(pwszPath, wideMode.c_str());
#else
        return std::fopen(Utf16ToUtf8(pwszPath).c_str(), pszMode);
#endif
    } catch (...) {
        errno = ENOMEM;
        return nullptr;
    }
}

} // namespace korlan
