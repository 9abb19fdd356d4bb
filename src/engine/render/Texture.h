#pragma once
#include "engine/math/Color.h"
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bramble {

// An RGBA8 image the renderer uploads on first use. Rows run bottom to top, as GL reads them.
class Texture {
public:
    Texture() = default;
    Texture(int width, int height);
    virtual ~Texture() = default;

    std::string name;
    bool nearestFilter = false; // crisp pixels for low-poly art
    bool repeat = true;

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    // After SetPixel calls, so the GPU copy is refreshed.
    void Apply() { ++version_; }
    uint64_t Version() const { return version_; }
    virtual bool IsRenderTarget() const { return false; }

    // PNG, JPEG, BMP or TGA; nullptr and a message in error when the file is missing or broken.
    static std::shared_ptr<Texture> Load(const std::filesystem::path& path, std::string& error);
    // Patterns made in code: "checker", "stripes", "grain", "noise", "white".
    static std::shared_ptr<Texture> Procedural(const std::string& pattern, int size = 64);

protected:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
};

} // namespace bramble
