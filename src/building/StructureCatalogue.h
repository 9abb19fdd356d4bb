#pragma once
#include "engine/math/Color.h"
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class Log;

// One row of the structure data file.
struct StructureEntry {
    std::string name;
    std::string prefab; // the template built when the structure leaves its box
    int boxStyle = 0;
    bool usesGrid = true;
    Color icon{0.8f, 0.8f, 0.8f, 1};
};

// The structure table as read from content/structures.json. Rows keep their identifier as their
// index; a row that fails its checks is logged and becomes an inert placeholder (no template), so
// the identifiers after it stay where they are and saved boxes keep their contents.
struct StructureCatalogue {
    static constexpr size_t kMaxFileBytes = 128 * 1024;
    static constexpr size_t kMaxEntries = 256;
    static constexpr size_t kMaxNameBytes = 64;

    std::vector<StructureEntry> structures;

    // None (logged) when the file cannot be used at all: unreadable, too big, not JSON, no rows,
    // or identifiers out of order.
    static std::optional<StructureCatalogue> Parse(std::string_view json, Log& log);
    static std::optional<StructureCatalogue> Load(const std::filesystem::path& file, Log& log);
    // Template names are plain identifiers: letters, digits and '_'.
    static bool IsTemplateName(std::string_view name);
};

} // namespace bramble
