/*
 * Tests FormatWide, a printf-style formatter that writes UTF-16 into a caller's buffer of a given
 * capacity and returns the number of code units written, not counting the terminator. %s takes a
 * KorlanChar16 string, %S a narrow UTF-8 string, %d an int and %% a percent sign. Output is cut to
 * capacity minus one code unit, and a surrogate pair is never split across the cut.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/wide_format.h"
#include "support/wide_string.h"

namespace korlan {
namespace {

using test::WideString;

TEST(FormatWide, ReadsItsThreeConversions) {
    KorlanChar16 awsz[128];
    // The wide %s argument carries a non-ASCII letter, and %S gets plain narrow bytes. INT_MIN
    // checks that the most negative int prints in full.
    const int32_t n = FormatWide(awsz, 128, KORLAN_WIDE("[ERROR] [%s] Error receiving frame (%S) %d %d%%\n"),
                                 KORLAN_WIDE("v\u00EDdeo.mp4"), "Invalid data", -42, INT_MIN);
    const WideString expected =
        KORLAN_WIDE("[ERROR] [v\u00EDdeo.mp4] Error receiving frame (Invalid data) -42 -2147483648%\n");
    EXPECT_EQ(WideString(awsz), expected);
    // The return value counts the code units written, not the terminating zero.
    EXPECT_EQ(n, static_cast<int32_t>(expected.size()));
}

TEST(FormatWide, OddInputStaysReadable) {
    KorlanChar16 awsz[64];
    // A null wide pointer prints as "(null)". The narrow text's last byte is not valid UTF-8 and
    // comes out as U+FFFD. %x is not a handled conversion and reads no argument, so it is copied
    // unchanged, as is the trailing lone %.
    FormatWide(awsz, 64, KORLAN_WIDE("%s|%S|%x|%"), static_cast<const KorlanChar16*>(nullptr), "caf\xC3\xA9\xFF");
    EXPECT_EQ(WideString(awsz), KORLAN_WIDE("(null)|caf\u00E9\uFFFD|%x|%"));
}

struct SCutCase {
    const char* pszName;
    WideString line; // formatted through "%s"
    WideString expected;
};

void PrintTo(const SCutCase& c, std::ostream* pOs) { *pOs << c.pszName; }

class LongLines : public testing::TestWithParam<SCutCase> {};

TEST_P(LongLines, AreCutAt1023CodeUnits) {
    // Eight spare '#' cells lie past the 1024 handed to FormatWide, so a write at index 1024 would
    // show.
    std::vector<KorlanChar16> buffer(1024 + 8, KORLAN_WIDE('#'));
    // A capacity of 1024 leaves room for 1023 code units plus the terminator.
    const int32_t n = FormatWide(buffer.data(), 1024, KORLAN_WIDE("%s"), GetParam().line.c_str());
    EXPECT_EQ(WideString(buffer.data()), GetParam().expected);
    EXPECT_EQ(n, static_cast<int32_t>(GetParam().expected.size()));
    EXPECT_EQ(buffer[1024], KORLAN_WIDE('#')) << "wrote past the buffer";
}

// With 1022 units already used, each case has exactly one slot left before the terminator.
const WideString k1022(1022, KORLAN_WIDE('x'));
// The newline fills slot 1023 in the first case. In the second, 'y' takes that slot and the
// newline is dropped. 5000 'z' are cut to 1023. A surrogate pair would need slots 1023 and 1024,
// so both halves are dropped and only 1022 units remain.
INSTANTIATE_TEST_SUITE_P(Cases, LongLines,
                         testing::Values(SCutCase{"FitsWithNewline", k1022 + KORLAN_WIDE("\n"),
                                                  k1022 + KORLAN_WIDE("\n")},
                                         SCutCase{"LosesNewline", k1022 + KORLAN_WIDE("y\n"), k1022 + KORLAN_WIDE("y")},
                                         SCutCase{"FarTooLong", WideString(5000, KORLAN_WIDE('z')) + KORLAN_WIDE("\n"),
                                                  WideString(1023, KORLAN_WIDE('z'))},
                                         SCutCase{"PairNotSplit", k1022 + KORLAN_WIDE("\xD83D\xDE00\n"), k1022}));

TEST(FormatWide, TinyBufferHoldsOnlyTheTerminator) {
    KorlanChar16 awsz[2] = {KORLAN_WIDE('#'), KORLAN_WIDE('#')};
    // Capacity 1 holds only the terminator: nothing is formatted, the result is 0, and awsz[1]
    // stays untouched.
    EXPECT_EQ(FormatWide(awsz, 1, KORLAN_WIDE("abc %d"), 7), 0);
    EXPECT_EQ(awsz[0], 0);
    EXPECT_EQ(awsz[1], KORLAN_WIDE('#'));
}

} // namespace
} // namespace korlan
