// A file's identity: what the window reader checks before it reads a file a second time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/file_identity.h"
#include "support/scratch_dir.h"

namespace korlan::test {
namespace {

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Named in UTF-8 with letters outside ASCII, which Windows takes through their UTF-16 form.
const std::string kName = "vid\xC3\xA9o_\xE6\x97\xA5\xE6\x9C\xAC.mp4";

TEST(FileIdentity, FollowsTheFileAsItGrowsButNotAnotherInItsPlaceNorItCutShort) {
    SScratchDir scratch;
    const std::filesystem::path path = std::filesystem::u8path(scratch.Path(kName));
    const std::string url = scratch.Path(kName);
    WriteText(path, "first");
    const std::optional<SFileIdentity> first = IdentifyFile(url.c_str());
    ASSERT_TRUE(first);
    const std::optional<SFileIdentity> prefixed = IdentifyFile(("file:" + url).c_str());
    ASSERT_TRUE(prefixed);
    EXPECT_TRUE(IsSameFile(*first, *prefixed));

    std::ofstream(path, std::ios::binary | std::ios::app) << " and more";
    const std::optional<SFileIdentity> grown = IdentifyFile(url.c_str());
    ASSERT_TRUE(grown);
    EXPECT_TRUE(IsSameFile(*first, *grown));
    EXPECT_FALSE(IsSameFile(*grown, *first)) << "the grown file cut back to its first size";

    WriteText(path, "other");
    const std::optional<SFileIdentity> rewritten = IdentifyFile(url.c_str());
    ASSERT_TRUE(rewritten);
    EXPECT_FALSE(IsSameFile(*grown, *rewritten));

    // A new, larger file renamed over it: only the file number tells.
    const std::filesystem::path other = std::filesystem::u8path(scratch.Path("other"));
    WriteText(other, "other and more");
    std::filesystem::rename(other, path);
    const std::optional<SFileIdentity> replaced = IdentifyFile(url.c_str());
    ASSERT_TRUE(replaced);
    EXPECT_FALSE(IsSameFile(*rewritten, *replaced));
}

TEST(FileIdentity, IsKnownOnlyForALocalFileThatIsThere) {
    SScratchDir scratch;
    EXPECT_FALSE(IdentifyFile(nullptr));
    EXPECT_FALSE(IdentifyFile(scratch.Path("missing.mp4").c_str()));
    EXPECT_FALSE(IdentifyFile("http://127.0.0.1/video.mp4"));
    EXPECT_FALSE(IdentifyFile("pipe:0"));
}

} // namespace
} // namespace korlan::test
