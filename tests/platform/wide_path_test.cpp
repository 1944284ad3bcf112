/*
 * Tests Utf16ToUtf8 across the one- to four-byte UTF-8 lengths and on unpaired surrogates, then
 * OpenWidePath, which opens a FILE from a UTF-16 path and an fopen-style mode. Each parameter case
 * pairs a UTF-16 input with the exact UTF-8 bytes expected. The file test writes through one
 * OpenWidePath call and reads back through another, checking the name on disk in between.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/wide_path.h"
#include "support/scratch_dir.h"
#include "support/wide_string.h"

namespace korlan {
namespace {

using test::WideString;

struct SUtf8Case {
    const char* pszName;
    // UTF-16 text to convert, built with KORLAN_WIDE so lone surrogates can be written as escapes.
    WideString input;
    std::string expected;
};

void PrintTo(const SUtf8Case& c, std::ostream* pOs) { *pOs << c.pszName; }

class Utf16ToUtf8Conversion : public testing::TestWithParam<SUtf8Case> {};

// The whole converted string must match, so extra or missing bytes fail as well.
TEST_P(Utf16ToUtf8Conversion, GivesValidUtf8) { EXPECT_EQ(Utf16ToUtf8(GetParam().input.c_str()), GetParam().expected); }

// A surrogate without its partner would encode to bytes that are not UTF-8: it becomes U+FFFD.
const std::string kReplacement = "\xEF\xBF\xBD";
// Each valid case puts both edges of one encoded length side by side. In ReversedPair, a low
// before a high pairs with nothing, giving two replacements. In HighHighLow, the first high is
// followed by another high and is replaced, while the second high pairs with the low.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16ToUtf8Conversion,
    testing::Values(SUtf8Case{"Empty", KORLAN_WIDE(""), ""},
                    SUtf8Case{"Ascii", KORLAN_WIDE("/tmp/a b.sig"), "/tmp/a b.sig"},
                    SUtf8Case{"TwoByteEdges", KORLAN_WIDE("\u0080\u00E9\u07FF"), "\xC2\x80\xC3\xA9\xDF\xBF"},
                    SUtf8Case{"ThreeByteEdges", KORLAN_WIDE("\u0800\u4E2D\uFFFF"),
                              "\xE0\xA0\x80\xE4\xB8\xAD\xEF\xBF\xBF"},
                    SUtf8Case{"SurrogatePairs", KORLAN_WIDE("\U00010000\U0001F600\U0010FFFF"),
                              "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
                    SUtf8Case{"LoneHighAtEnd", KORLAN_WIDE("a\xD83D"), "a" + kReplacement},
                    SUtf8Case{"HighBeforeNonSurrogate", KORLAN_WIDE("\xD83D") KORLAN_WIDE("b"), kReplacement + "b"},
                    SUtf8Case{"LoneLow", KORLAN_WIDE("\xDE00") KORLAN_WIDE("c"), kReplacement + "c"},
                    SUtf8Case{"ReversedPair", KORLAN_WIDE("\xDE00\xD83D"), kReplacement + kReplacement},
                    SUtf8Case{"HighHighLow", KORLAN_WIDE("\xD83D\xD83D\xDE00"), kReplacement + "\xF0\x9F\x98\x80"}),
    [](const testing::TestParamInfo<SUtf8Case>& info) { return info.param.pszName; });

// A null UTF-16 pointer converts to an empty string. A null path or a null mode gives a null FILE
// pointer instead of an open file.
TEST(WidePath, NullPointersGiveNothing) {
    EXPECT_EQ(Utf16ToUtf8(nullptr), "");
    EXPECT_EQ(OpenWidePath(nullptr, "rb"), nullptr);
    EXPECT_EQ(OpenWidePath(KORLAN_WIDE("/tmp"), nullptr), nullptr);
}

// The file lands under its name (in UTF-8 where names are bytes) and opens again by the UTF-16
// one.
TEST(WidePath, OpensFilesUnderTheirUtf8Names) {
    test::SScratchDir dir;
    // The appended name mixes two-byte characters with one outside the BMP, so the path holds a
    // surrogate pair.
    const WideString path = dir.WidePath("") + KORLAN_WIDE("\u00E9t\u00E9_\U0001F600");
    FILE* pFile = OpenWidePath(path.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    std::fputs("x", pFile);
    std::fclose(pFile);
    // The name is looked up through std::filesystem by its UTF-8 bytes, independently of
    // OpenWidePath.
    EXPECT_TRUE(std::filesystem::exists(dir.Folder() / std::filesystem::u8path("\xC3\xA9t\xC3\xA9_\xF0\x9F\x98\x80")));

    // Reopening by the same UTF-16 path must reach the file just written.
    pFile = OpenWidePath(path.c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    // The single byte written before must come back.
    EXPECT_EQ(std::fgetc(pFile), 'x');
    std::fclose(pFile);
}

} // namespace
} // namespace korlan
