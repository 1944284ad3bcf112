// JPEG writing into a device that is always full, which only Linux offers.
#include <gtest/gtest.h>

#include <unistd.h>

#include "sources/rgb_image.h"

namespace korlan {
namespace {

TEST(RgbImageSaveJpeg, WideFormReportsAFailedWrite) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not available";
    SRgbImage image;
    image.Allocate(64, 64);
    EXPECT_FALSE(image.SaveJpeg(u"/dev/full"));
}

} // namespace
} // namespace korlan
