// Draws the game's icon (a berry bush on an island in the sea under a day sky, in the art
// palette) as a square PNG of the given size. Run by the build for every hicolor size.
//   make_icon SIZE OUT.png
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba Hex(unsigned v, float a = 1.0f) {
    return {float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f, a};
}

Rgba Mix(Rgba x, Rgba y, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

bool InEllipse(float x, float y, float cx, float cy, float rx, float ry) {
    float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

// The colour at (x, y) in [0,1]^2, y down; transparent outside the rounded square.
Rgba Sample(float x, float y) {
    const float r = 0.22f, m = 0.02f;
    float qx = std::max({m + r - x, x - (1 - m - r), 0.0f}), qy = std::max({m + r - y, y - (1 - m - r), 0.0f});
    if (qx * qx + qy * qy > r * r) return {0, 0, 0, 0};
    const float sea = 0.64f;
    Rgba c = y < sea ? Mix(Hex(0x5BB8F0), Hex(0xCFEFFF), y / sea) : Mix(Hex(0x4FC3E8), Hex(0x1E6FB8), (y - sea) / (1 - sea));
    if (y < sea + 0.12f && InEllipse(x, y, 0.5f, sea + 0.02f, 0.40f, 0.13f)) c = Hex(0xF2D99A);
    if (y < sea + 0.09f && InEllipse(x, y, 0.5f, sea, 0.34f, 0.12f)) c = Mix(Hex(0x6CC24A), Hex(0x4E9E36), (y - 0.52f) / 0.2f);
    if (InEllipse(x, y, 0.5f, 0.47f, 0.22f, 0.17f) && y < sea - 0.02f) c = Mix(Hex(0x4E9E36), Hex(0x3A7A28), (y - 0.3f) / 0.3f);
    for (auto [bx, by] : {std::pair{0.40f, 0.43f}, {0.56f, 0.38f}, {0.60f, 0.52f}, {0.46f, 0.54f}})
        if (InEllipse(x, y, bx, by, 0.055f, 0.055f)) c = InEllipse(x, y, bx - 0.015f, by - 0.015f, 0.018f, 0.018f) ? Hex(0xFFD0D0) : Hex(0xD9534F);
    return c;
}

} // namespace

int main(int argc, char** argv) {
    int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 8 || size > 1024) {
        std::fprintf(stderr, "usage: make_icon SIZE(8..1024) OUT.png\n");
        return 2;
    }
    const int ss = 4; // samples per pixel and axis: smooth edges at every size
    std::vector<unsigned char> px(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    Rgba c = Sample((float(x) + (float(sx) + 0.5f) / ss) / float(size),
                                    (float(y) + (float(sy) + 0.5f) / ss) / float(size));
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            unsigned char* p = &px[(size_t(y) * size_t(size) + size_t(x)) * 4];
            float inv = a > 0 ? 1.0f / a : 0.0f;
            p[0] = static_cast<unsigned char>(std::lround(r * inv * 255));
            p[1] = static_cast<unsigned char>(std::lround(g * inv * 255));
            p[2] = static_cast<unsigned char>(std::lround(b * inv * 255));
            p[3] = static_cast<unsigned char>(std::lround(a / (ss * ss) * 255));
        }
    if (!stbi_write_png(argv[2], size, size, 4, px.data(), size * 4)) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
