/*
 * Makes RGBA8 images on the CPU, either blank at a given size or from encoded bytes. LoadFile
 * bounds the file's size, reads it whole and passes the bytes to Decode, which checks the header,
 * unpacks the pixels and copies them into a new texture. Both answer a failure with nullptr and,
 * if the caller asked for one, a message.
 */
#include "engine/ui/UiTexture.h"
#include <algorithm>
#include <cstring>

// The decoder itself is compiled once, in the renderer's image file code.
#include <fstream>
#include <iterator>
#include <stb/stb_image.h>

namespace bramble {

// Sides below 1 become 1, so the buffer holds at least one pixel. Pixels start as transparent
// black.
UiTexture::UiTexture(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)),
      pixels_(size_t(width_) * size_t(height_) * 4, 0) {}

void UiTexture::Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = r;
        pixels_[i + 1] = g;
        pixels_[i + 2] = b;
        pixels_[i + 3] = a;
    }
    // The raised version is what tells the renderer to upload again.
    MarkChanged();
}

std::shared_ptr<UiTexture> UiTexture::LoadFile(const std::filesystem::path& path, std::string* error) {
    constexpr std::streamoff kMaxBytes = 64 << 20;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open image " + path.string();
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxBytes) {
        if (error) *error = "image " + path.string() + " is empty or too large";
        return nullptr;
    }
    in.seekg(0);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    std::string why;
    auto tex = Decode(bytes.data(), bytes.size(), 8192, &why);
    if (!tex && error) *error = "image " + path.string() + " could not be decoded: " + why;
    return tex;
}

std::shared_ptr<UiTexture> UiTexture::Decode(const unsigned char* bytes, size_t size, int maxSide,
                                             std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return nullptr;
    };
    // stb takes the length as an int, so the cap of 2^30 bytes keeps the casts below in range.
    if (!bytes || size == 0 || size > size_t(1) << 30) return fail("no image data");
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, int(size), &w, &h, &channels)) return fail("not an image");
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) return fail("the image is larger than allowed");
    // stb unpacks the top row first; flipping gives the bottom-to-top rows this class keeps.
    stbi_set_flip_vertically_on_load_thread(1);
    // The last argument forces four channels whatever the image holds, which the copy of w * h * 4
    // bytes relies on.
    unsigned char* data = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4);
    if (!data || w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
        stbi_image_free(data);
        return fail("the image data is damaged");
    }
    auto tex = std::make_shared<UiTexture>(w, h);
    std::memcpy(tex->pixels_.data(), data, size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return tex;
}

} // namespace bramble
