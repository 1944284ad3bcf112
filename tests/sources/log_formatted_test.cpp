#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sources/log_formatted.h"

namespace korlan {
namespace {

std::vector<std::u16string> g_lines;

void KORLAN_CALL CollectLine(const KorlanChar16* pwszLine) { g_lines.emplace_back(pwszLine); }

TEST(LogFormatted, HandsOneFormattedLineToTheCallback) {
    g_lines.clear();
    LogFormatted(CollectLine, u"[ERROR] [%s] Could not find decoder (%d).\n", u"/tmp/a.mkv", 27);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], u"[ERROR] [/tmp/a.mkv] Could not find decoder (27).\n");
}

TEST(LogFormatted, CutsAVeryLongPathAndDropsTheNewline) {
    g_lines.clear();
    const std::u16string path(3000, u'p');
    LogFormatted(CollectLine, u"[ERROR] [%s] Could not find video stream.\n", path.c_str());
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], u"[ERROR] [" + std::u16string(1023 - 9, u'p'));
}

} // namespace
} // namespace korlan
