#include "engine/platform/GraphicsApi.h"
#include "engine/storage/FileIO.h"
#include "support/TestDevice.h"
#include "support/XServer.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <string>
#include <vector>

namespace bramble {
namespace {

struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};

// One windowed run of the game straight into the island, ending with a screenshot.
Shot RunIsland(const std::filesystem::path& dir, GraphicsApi api) {
    std::string name = api == GraphicsApi::GLES ? "gles" : "gl";
    std::filesystem::path png = dir / (name + ".png");
    // The drivers SDL loads are unloaded before the leak check runs, which then reports their
    // process-lifetime allocations without a name to suppress; this test is about the picture.
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(BRAMBLE_BINARY_DIR) +
                      "/bin/bramblecrest --single --frames 150 --fixed-step --window 480x270 --seed 3 --data-dir " +
                      (dir / name).string() + " --screenshot " + png.string() +
                      (api == GraphicsApi::GLES ? " --gles" : "") + " --log " + (dir / (name + ".log")).string() +
                      " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Shot s;
    int n = 0;
    if (unsigned char* data = stbi_load(png.c_str(), &s.w, &s.h, &n, 3)) {
        s.rgb.assign(data, data + size_t(s.w) * size_t(s.h) * 3);
        stbi_image_free(data);
    }
    return s;
}

// The island as a player first sees it, drawn once on desktop OpenGL 3.3 and once on OpenGL ES 3.0
// (what phones have): the two pictures must agree overall and in every part of the screen, so
// nothing is missing or drawn wrong on either API.
TEST(IslandPictureTest, DesktopGlAndGlesDrawTheSameIsland) {
    test::XServer x;
    if (!x.Available()) GTEST_SKIP() << "no X server: DISPLAY is unset and Xvfb could not be started";
    test::TempDir dir;
    Shot gl = RunIsland(dir.Path(), GraphicsApi::DesktopGL);
    Shot es = RunIsland(dir.Path(), GraphicsApi::GLES);
    ASSERT_EQ(gl.w, 480);
    ASSERT_EQ(gl.h, 270);
    ASSERT_EQ(es.w, gl.w);
    ASSERT_EQ(es.h, gl.h);
    auto log = FileIO::ReadAll(dir.Path() / "gles.log");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("OpenGL ES"), std::string::npos) << "the second run really drew on OpenGL ES";

    double total = 0;
    constexpr int kCols = 8, kRows = 6;
    double cell[kRows][kCols][2][3] = {};
    for (int y = 0; y < gl.h; ++y)
        for (int x = 0; x < gl.w; ++x)
            for (int c = 0; c < 3; ++c) {
                size_t i = (size_t(y) * size_t(gl.w) + size_t(x)) * 3 + size_t(c);
                total += std::abs(int(gl.rgb[i]) - int(es.rgb[i]));
                cell[y * kRows / gl.h][x * kCols / gl.w][0][c] += gl.rgb[i];
                cell[y * kRows / gl.h][x * kCols / gl.w][1][c] += es.rgb[i];
            }
    double mean = total / double(gl.rgb.size());
    EXPECT_LT(mean, 3.0) << "mean colour difference per channel, of 255";
    // A missing tree, panel or shadow shows as one part of the screen changing colour.
    double pixelsPerCell = double(gl.w / kCols) * double(gl.h / kRows);
    double worst = 0;
    for (auto& row : cell)
        for (auto& c : row)
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst, std::fabs(c[0][ch] - c[1][ch]) / pixelsPerCell);
    EXPECT_LT(worst, 8.0) << "the worst screen part's mean colour difference, of 255";
    // Not two blank pictures: the island has many colours.
    int distinct = 0;
    for (size_t i = 3; i < gl.rgb.size(); i += 3 * 97)
        distinct += gl.rgb[i] != gl.rgb[i - 3] || gl.rgb[i + 1] != gl.rgb[i - 2];
    EXPECT_GT(distinct, 50);
    std::printf("island GL vs GLES: mean difference %.2f, worst screen part %.2f (of 255)\n", mean, worst);
}

} // namespace
} // namespace bramble
