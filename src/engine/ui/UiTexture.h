#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bramble {

// RGBA8 pixels on the CPU, rows bottom to top like GL. The renderer uploads it when its version
// changes; the texture itself holds no GL state, so it can be made and changed headless.
class UiTexture {
public:
    UiTexture(int width, int height);

    // nullptr and a message in `error` when the file is missing or not a readable image.
    static std::shared_ptr<UiTexture> LoadFile(const std::filesystem::path& path, std::string* error);
    // Decodes an encoded image (PNG, JPEG, ...) held in memory. Its size is read from the header
    // first, so a picture wider or taller than maxSide is refused before any pixel is unpacked.
    static std::shared_ptr<UiTexture> Decode(const unsigned char* bytes, size_t size, int maxSide,
                                             std::string* error);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::vector<uint8_t>& Pixels() { return pixels_; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    void Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Call after changing Pixels().
    void MarkChanged() { ++version_; }
    uint64_t Version() const { return version_; }

private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
};

} // namespace bramble
