// Paths and log lines in the library's UTF-16 form (KorlanChar16: wchar_t on Windows, char16_t
// elsewhere), made from the tests' UTF-8 names and std::filesystem paths.
#pragma once

#include <filesystem>
#include <string>

#include "support/wide_string.h"

namespace korlan::test {

/// A path from the tests' narrow form, which is UTF-8 on every platform (Windows would read a
/// plain narrow string in its ANSI code page).
inline std::filesystem::path Utf8Path(const std::string& utf8) { return std::filesystem::u8path(utf8); }

inline WideString ToUtf16(const std::filesystem::path& path) {
#ifdef _WIN32
    return path.wstring();
#else
    return path.u16string();
#endif
}

inline WideString ToUtf16(const std::string& utf8) { return ToUtf16(Utf8Path(utf8)); }

} // namespace korlan::test
