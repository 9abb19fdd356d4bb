#include "engine/platform/ContentFolder.h"
#include <cstdlib>
#include <gtest/gtest.h>

namespace bramble {
namespace {

// The installed layout (/usr/share/bramblecrest) is checked on the real package, by the package test.
TEST(ContentFolderTest, EnvironmentFirstThenTheBuildTreesContent) {
    setenv("BRAMBLE_CONTENT_DIR", "/opt/elsewhere", 1);
    EXPECT_EQ(ContentFolder(), std::filesystem::path("/opt/elsewhere"));
    EXPECT_EQ(ContentFile("items.json"), std::filesystem::path("/opt/elsewhere/items.json"));
    unsetenv("BRAMBLE_CONTENT_DIR");
    // This test runs from the build tree; the content it finds is the one the build came from.
    std::filesystem::path found = ContentFolder();
    EXPECT_TRUE(std::filesystem::exists(found / "materials.json")) << found;
    EXPECT_TRUE(std::filesystem::equivalent(found, std::filesystem::path(BRAMBLE_SOURCE_DIR) / "content")) << found;
}

} // namespace
} // namespace bramble
