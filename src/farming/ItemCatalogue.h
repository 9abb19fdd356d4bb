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

// One row of the item data file.
struct ItemEntry {
    std::string name;
    int rarity = 0;
    int value = 0;
    float growthMinutes = 0;
    std::optional<std::string> paint; // a material name, or none when the item makes no paint
    std::string shape = "round";
    Color color{1, 1, 1, 1};
    Color wood{0.42f, 0.3f, 0.18f, 1};
    Color leaf{0.2f, 0.5f, 0.15f, 1};
};

struct RarityEntry {
    std::string name;
    Color main{1, 1, 1, 1};
    Color secondary{0.2f, 0.2f, 0.2f, 0.9f};
};

// The item and rarity tables as read from content/items.json. Rows keep their identifier as
// their index; a row that fails its checks is logged and replaced by an inert placeholder so
// the identifiers after it stay where they are.
struct ItemCatalogue {
    static constexpr size_t kMaxFileBytes = 256 * 1024;
    static constexpr size_t kMaxEntries = 512;
    static constexpr size_t kMaxNameBytes = 64;
    static constexpr size_t kMinItems = 37;
    static constexpr size_t kMinRarities = 8;

    std::vector<ItemEntry> items;
    std::vector<RarityEntry> rarities;

    // None (logged) when the file cannot be used at all: unreadable, too big, not JSON, too few
    // rows, or identifiers out of order.
    static std::optional<ItemCatalogue> Parse(std::string_view json, Log& log);
    static std::optional<ItemCatalogue> Load(const std::filesystem::path& file, Log& log);
};

} // namespace bramble
