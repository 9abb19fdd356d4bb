#pragma once
#include "engine/math/Color.h"
#include <cstddef>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace bramble {

class Log;

// What the game's data tables (items, structures) share when they read their files.
namespace CatalogueFile {
// The file's text, none (logged under the prefix, e.g. "[ITEMS] the item data") when it cannot be
// read or is larger than maxBytes.
std::optional<std::string> Read(const std::filesystem::path& file, size_t maxBytes, Log& log,
                                std::string_view what);
// An [r, g, b, a] array of numbers in 0..1.
bool ReadColor(const nlohmann::json& j, Color& out);
} // namespace CatalogueFile

} // namespace bramble
