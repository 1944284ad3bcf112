/*
 * Checks that LogFormatted fills a wide format string and hands its callback exactly one line, cut
 * short when too long.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wide_format.h"
#include "sources/log_formatted.h"

namespace korlan {
namespace {

using WideString = std::basic_string<KorlanChar16>;

// Shared by every test here, so each clears it before calling LogFormatted.
std::vector<WideString> g_lines;

void KORLAN_CALL CollectLine(const KorlanChar16* pwszLine) { g_lines.emplace_back(pwszLine); }

TEST(LogFormatted, HandsOneFormattedLineToTheCallback) {
    g_lines.clear();
    LogFormatted(CollectLine, KORLAN_WIDE("[ERROR] [%s] Could not find decoder (%d).\n"), KORLAN_WIDE("/tmp/a.mkv"),
                 27);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], KORLAN_WIDE("[ERROR] [/tmp/a.mkv] Could not find decoder (27).\n"));
}

TEST(LogFormatted, CutsAVeryLongPathAndDropsTheNewline) {
    g_lines.clear();
    const WideString path(3000, KORLAN_WIDE('p'));
    LogFormatted(CollectLine, KORLAN_WIDE("[ERROR] [%s] Could not find video stream.\n"), path.c_str());
    ASSERT_EQ(g_lines.size(), 1u);
    // "[ERROR] [" is 9 characters, so the expected line holds 1023 in all: the rest of the
    // 3000-character path, the closing text and the newline are dropped.
    EXPECT_EQ(g_lines[0], KORLAN_WIDE("[ERROR] [") + WideString(1023 - 9, KORLAN_WIDE('p')));
}

} // namespace
} // namespace korlan
