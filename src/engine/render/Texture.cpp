/*
 * Fills the CPU-side RGBA8 pixels of a texture from a blank size, an image file or a formula. Both
 * factories go through the sizing constructor and then overwrite its white pixels, Load by one
 * bulk copy and Procedural through SetPixel. Nothing here raises the version counter, so code that
 * edits a texture already in use calls Apply afterwards.
 */
#include "engine/render/Texture.h"
#include "engine/math/Mathf.h"
#include <algorithm>
#include <cmath>
#include <stb/stb_image.h>

namespace bramble {

namespace {
uint8_t ToByte(float v) {
    // Adding 0.5 rounds to the nearest byte: 0.8 gives 204.5 and is cut to 204. Clamping first
    // keeps the cast in range.
    return uint8_t(Mathf::Clamp01(v) * 255.0f + 0.5f);
}

// A small integer hash so generated patterns are the same on every run and every device.
float Hash01(uint32_t x, uint32_t y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h ^ (h >> 16)) / 4294967295.0f;
}
} // namespace

// The buffer size uses the clamped members, which are declared before pixels_ and so are set
// first.
Texture::Texture(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(size_t(width_) * size_t(height_) * 4, 255) {}

Color Texture::GetPixel(int x, int y) const {
    // The empty test matters for a RenderTexture, which has a size but no pixels.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return Color::Clear();
    const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return;
    uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

std::shared_ptr<Texture> Texture::Load(const std::filesystem::path& path, std::string& error) {
    int w = 0, h = 0, n = 0;
    // The decoder's first row would otherwise be the top one, while rows here start at the bottom.
    stbi_set_flip_vertically_on_load_thread(1);
    // The final 4 forces four channels whatever the file holds, which the copy below relies on.
    unsigned char* data = stbi_load(path.string().c_str(), &w, &h, &n, 4);
    if (!data) {
        error = "cannot read image " + path.string() + ": " +
                (stbi_failure_reason() ? stbi_failure_reason() : "?");
        return nullptr;
    }
    // Textures this size would never fit a phone's memory budget; treat them as bad input.
    if (w > 8192 || h > 8192) {
        stbi_image_free(data);
        error = "image " + path.string() + " is larger than 8192 pixels";
        return nullptr;
    }
    auto t = std::make_shared<Texture>(w, h);
    std::copy(data, data + size_t(w) * size_t(h) * 4, t->pixels_.begin());
    stbi_image_free(data);
    t->name = path.stem().string();
    return t;
}

std::shared_ptr<Texture> Texture::Procedural(const std::string& pattern, int size) {
    size = std::clamp(size, 2, 1024);
    auto t = std::make_shared<Texture>(size, size);
    t->name = pattern;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Stays 1 for "white" and for a name not listed below.
            float v = 1.0f;
            // At size 64 a cell is 8 pixels wide: x = 8, y = 0 gives 1 + 0, which is odd, so 0.75.
            if (pattern == "checker")
                v = ((x * 8 / size) + (y * 8 / size)) % 2 ? 0.75f : 1.0f;
            else if (pattern == "stripes")
                v = (y * 8 / size) % 2 ? 0.8f : 1.0f;
            else if (pattern == "grain")
                v = 0.82f + 0.12f * std::sin(float(y) * 0.6f + 3.0f * std::sin(float(x) * 0.15f)) +
                    0.06f * Hash01(uint32_t(x), uint32_t(y));
            else if (pattern == "noise")
                v = 0.8f + 0.2f * Hash01(uint32_t(x), uint32_t(y));
            t->SetPixel(x, y, {v, v, v, 1});
        }
    return t;
}

} // namespace bramble
