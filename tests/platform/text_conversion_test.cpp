#include <gtest/gtest.h>

#include <string>

#include "platform/text_conversion.h"

namespace korlan {
namespace {

std::u16string Convert(const std::string& utf8) {
    const int32_t n = Utf8ToUtf16(utf8.data(), static_cast<int32_t>(utf8.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    EXPECT_EQ(Utf8ToUtf16(utf8.data(), static_cast<int32_t>(utf8.size()), out.data(), n), n);
    return out;
}

struct SUtf8Case {
    const char* pszName;
    std::string utf8;
    std::u16string utf16;
};

void PrintTo(const SUtf8Case& c, std::ostream* pOs) { *pOs << c.pszName; }

class Utf8Conversion : public testing::TestWithParam<SUtf8Case> {};

TEST_P(Utf8Conversion, GivesExpectedCodeUnits) {
    EXPECT_EQ(Convert(GetParam().utf8), GetParam().utf16);
}

// Ill-formed pieces become one U+FFFD each, as the platform's conversion does with flags 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Conversion,
    testing::Values(SUtf8Case{"Ascii", "abc", u"abc"},
                    SUtf8Case{"TwoByte", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
                    SUtf8Case{"ThreeByte", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
                    SUtf8Case{"FourByteIsSurrogatePair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                    SUtf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
                    SUtf8Case{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                    SUtf8Case{"OverlongTwoByte", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    SUtf8Case{"OverlongThreeByte", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
                    SUtf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    SUtf8Case{"AboveUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    SUtf8Case{"InvalidLeads", "\xF5\xFF", u"\uFFFD\uFFFD"},
                    SUtf8Case{"TruncatedAtEnd", "x\xE6\x97", u"x\uFFFD"},
                    SUtf8Case{"BrokenByAscii", "\xE6\x97" "A", u"\uFFFD" "A"},
                    SUtf8Case{"EmbeddedNulKept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}));

TEST(Utf8ToUtf16, TerminatedInputCountsTheTerminator) {
    const char* pszText = "d\xC3\xA9j\xC3\xA0";
    ASSERT_EQ(Utf8ToUtf16(pszText, -1, nullptr, 0), 5);
    KorlanChar16 awsz[5] = {1, 1, 1, 1, 1};
    ASSERT_EQ(Utf8ToUtf16(pszText, -1, awsz, 5), 5);
    EXPECT_EQ(std::u16string(awsz), u"d\u00E9j\u00E0");
}

TEST(Utf8ToUtf16, RefusesBadArgumentsAndShortBuffers) {
    KorlanChar16 awsz[4];
    EXPECT_EQ(Utf8ToUtf16(nullptr, -1, awsz, 4), 0);
    EXPECT_EQ(Utf8ToUtf16("abc", 0, awsz, 4), 0);
    EXPECT_EQ(Utf8ToUtf16("abc", -2, awsz, 4), 0);
    EXPECT_EQ(Utf8ToUtf16("abcd", -1, awsz, 4), 0); // five units needed
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80", 4, awsz, 1), 0); // the pair does not fit
}

} // namespace
} // namespace korlan
