#include <gtest/gtest.h>

#include <string>

#include "platform/text_conversion.h"
#include "support/wide_string.h"

namespace korlan {
namespace {

using test::WideString;

WideString Convert(const std::string& utf8) {
    const int32_t n = Utf8ToUtf16(utf8.data(), static_cast<int32_t>(utf8.size()), nullptr, 0);
    WideString out(static_cast<size_t>(n), KORLAN_WIDE('\0'));
    EXPECT_EQ(Utf8ToUtf16(utf8.data(), static_cast<int32_t>(utf8.size()), out.data(), n), n);
    return out;
}

struct SUtf8Case {
    const char* pszName;
    std::string utf8;
    WideString utf16;
};

void PrintTo(const SUtf8Case& c, std::ostream* pOs) { *pOs << c.pszName; }

class Utf8Conversion : public testing::TestWithParam<SUtf8Case> {};

TEST_P(Utf8Conversion, GivesExpectedCodeUnits) { EXPECT_EQ(Convert(GetParam().utf8), GetParam().utf16); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Conversion,
    testing::Values(SUtf8Case{"Ascii", "abc", KORLAN_WIDE("abc")},
                    SUtf8Case{"TwoByte", "\xC3\xA9t\xC3\xA9", KORLAN_WIDE("\u00E9t\u00E9")},
                    SUtf8Case{"ThreeByte", "\xE6\x97\xA5\xE6\x9C\xAC", KORLAN_WIDE("\u65E5\u672C")},
                    SUtf8Case{"FourByteIsSurrogatePair", "\xF0\x9F\x98\x80", KORLAN_WIDE("\xD83D\xDE00")},
                    SUtf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", KORLAN_WIDE("\xDBFF\xDFFF")},
                    SUtf8Case{"EmbeddedNulKept", std::string("a\0b", 3), WideString(KORLAN_WIDE("a\0b"), 3)}));

#ifdef _WIN32
// Each run of U+FFFD as one: where ill-formed input was replaced, not by how many.
WideString WithReplacementRunsJoined(const WideString& text) {
    WideString joined;
    for (const KorlanChar16 c : text)
        if (c != 0xFFFD || joined.empty() || joined.back() != 0xFFFD) joined += c;
    return joined;
}
#endif

class IllFormedUtf8 : public testing::TestWithParam<SUtf8Case> {};

// Ill-formed pieces become one U+FFFD each, as Windows' conversion does with flags 0. On Windows
// the platform converts, and Wine (where the Windows build is tested) counts the replacements
// of some pieces differently; what the library relies on there (a path with such bytes still
// shows in a log line) is that the conversion succeeds, keeps every well-formed character and
// replaces each ill-formed piece.
TEST_P(IllFormedUtf8, BecomesReplacementCharacters) {
#ifdef _WIN32
    EXPECT_EQ(WithReplacementRunsJoined(Convert(GetParam().utf8)), WithReplacementRunsJoined(GetParam().utf16));
#else
    EXPECT_EQ(Convert(GetParam().utf8), GetParam().utf16);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IllFormedUtf8,
    testing::Values(SUtf8Case{"LoneContinuation", "a\x80z", KORLAN_WIDE("a\uFFFDz")},
                    SUtf8Case{"OverlongTwoByte", "\xC0\xAF", KORLAN_WIDE("\uFFFD\uFFFD")},
                    SUtf8Case{"OverlongThreeByte", "\xE0\x80\x80", KORLAN_WIDE("\uFFFD\uFFFD\uFFFD")},
                    SUtf8Case{"EncodedSurrogate", "\xED\xA0\x80", KORLAN_WIDE("\uFFFD\uFFFD\uFFFD")},
                    SUtf8Case{"AboveUnicode", "\xF4\x90\x80\x80", KORLAN_WIDE("\uFFFD\uFFFD\uFFFD\uFFFD")},
                    SUtf8Case{"InvalidLeads", "\xF5\xFF", KORLAN_WIDE("\uFFFD\uFFFD")},
                    SUtf8Case{"TruncatedAtEnd", "x\xE6\x97", KORLAN_WIDE("x\uFFFD")},
                    SUtf8Case{"BrokenByAscii",
                              "\xE6\x97"
                              "A",
                              KORLAN_WIDE("\uFFFD") "A"},
                    SUtf8Case{"BetweenLetters", "\xC3\xA9\xE0\x80\x80t\xF5",
                              KORLAN_WIDE("\u00E9\uFFFD\uFFFD\uFFFDt\uFFFD")}));

TEST(Utf8ToUtf16, TerminatedInputCountsTheTerminator) {
    const char* pszText = "d\xC3\xA9j\xC3\xA0";
    ASSERT_EQ(Utf8ToUtf16(pszText, -1, nullptr, 0), 5);
    KorlanChar16 awsz[5] = {1, 1, 1, 1, 1};
    ASSERT_EQ(Utf8ToUtf16(pszText, -1, awsz, 5), 5);
    EXPECT_EQ(WideString(awsz), KORLAN_WIDE("d\u00E9j\u00E0"));
}

TEST(Utf8ToUtf16, RefusesBadArgumentsAndShortBuffers) {
    KorlanChar16 awsz[4];
    EXPECT_EQ(Utf8ToUtf16(nullptr, -1, awsz, 4), 0);
    EXPECT_EQ(Utf8ToUtf16("abc", 0, awsz, 4), 0);
    EXPECT_EQ(Utf8ToUtf16("abcd", -1, awsz, 4), 0); // five units needed
#ifndef _WIN32
    // Wine reads a length below -1 as -1 and writes half a pair into a buffer too short for
    // both; the library passes -1 and a buffer sized by a first call, so on Windows these are
    // the platform's own business.
    EXPECT_EQ(Utf8ToUtf16("abc", -2, awsz, 4), 0);
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80", 4, awsz, 1), 0); // the pair does not fit
#endif
}

} // namespace
} // namespace korlan
