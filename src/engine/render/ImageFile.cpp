#include "engine/render/ImageFile.h"
#include <system_error>

// The single home of the stb implementations the engine uses.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace bramble {

bool WritePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) {
        error = "no picture to write";
        return false;
    }
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    const int stride = width * 4;
    // Passing the last row with a negative stride writes the image top row first.
    const uint8_t* last = rgba.data() + size_t(height - 1) * size_t(stride);
    if (!stbi_write_png(path.string().c_str(), width, height, 4, last, -stride)) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

} // namespace bramble
