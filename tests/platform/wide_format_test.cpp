#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/wide_format.h"

namespace korlan {
namespace {

TEST(FormatWide, ReadsItsThreeConversions) {
    KorlanChar16 awsz[128];
    const int32_t n = FormatWide(awsz, 128, u"[ERROR] [%s] Error receiving frame (%S) %d %d%%\n", u"v\u00EDdeo.mp4",
                                 "Invalid data", -42, INT_MIN);
    const std::u16string expected = u"[ERROR] [v\u00EDdeo.mp4] Error receiving frame (Invalid data) -42 -2147483648%\n";
    EXPECT_EQ(std::u16string(awsz), expected);
    EXPECT_EQ(n, static_cast<int32_t>(expected.size()));
}

TEST(FormatWide, OddInputStaysReadable) {
    KorlanChar16 awsz[64];
    FormatWide(awsz, 64, u"%s|%S|%x|%", static_cast<const KorlanChar16*>(nullptr), "caf\xC3\xA9\xFF");
    EXPECT_EQ(std::u16string(awsz), u"(null)|caf\u00E9\uFFFD|%x|%");
}

struct SCutCase {
    const char* pszName;
    std::u16string line; // formatted through "%s"
    std::u16string expected;
};

void PrintTo(const SCutCase& c, std::ostream* pOs) { *pOs << c.pszName; }

class LongLines : public testing::TestWithParam<SCutCase> {};

TEST_P(LongLines, AreCutAt1023CodeUnits) {
    std::vector<KorlanChar16> buffer(1024 + 8, u'#');
    const int32_t n = FormatWide(buffer.data(), 1024, u"%s", GetParam().line.c_str());
    EXPECT_EQ(std::u16string(buffer.data()), GetParam().expected);
    EXPECT_EQ(n, static_cast<int32_t>(GetParam().expected.size()));
    EXPECT_EQ(buffer[1024], u'#') << "wrote past the buffer";
}

const std::u16string k1022(1022, u'x');
INSTANTIATE_TEST_SUITE_P(
    Cases, LongLines,
    testing::Values(SCutCase{"FitsWithNewline", k1022 + u"\n", k1022 + u"\n"},
                    SCutCase{"LosesNewline", k1022 + u"y\n", k1022 + u"y"},
                    SCutCase{"FarTooLong", std::u16string(5000, u'z') + u"\n", std::u16string(1023, u'z')},
                    SCutCase{"PairNotSplit", k1022 + u"\xD83D\xDE00\n", k1022}));

TEST(FormatWide, TinyBufferHoldsOnlyTheTerminator) {
    KorlanChar16 awsz[2] = {u'#', u'#'};
    EXPECT_EQ(FormatWide(awsz, 1, u"abc %d", 7), 0);
    EXPECT_EQ(awsz[0], 0);
    EXPECT_EQ(awsz[1], u'#');
}

} // namespace
} // namespace korlan
