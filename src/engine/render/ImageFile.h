#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bramble {

// Writes RGBA8 pixels whose rows run bottom to top (as glReadPixels returns them) as a PNG with
// the top row first. False and a message in error when the file cannot be written.
bool WritePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

} // namespace bramble
