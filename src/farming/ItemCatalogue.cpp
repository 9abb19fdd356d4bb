/*
 * Turns the item data text into the rarity and item tables, where a row's position is its
 * identifier. Load fetches the text and hands it to Parse, which first checks the whole document,
 * then reads the rarities, then the items that refer to them. Faults that would upset the
 * numbering refuse the whole file, while other faults cost only the row they are in.
 */
#include "farming/ItemCatalogue.h"
#include "engine/core/Log.h"
#include "farming/CatalogueFile.h"
#include <cmath>
#include <nlohmann/json.hpp>

namespace bramble {

namespace {

using json = nlohmann::json;

// The limit counts bytes, not letters. out may already be overwritten when this returns false, so
// callers discard the entry they were filling.
bool ReadName(const json& j, std::string& out) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return !out.empty() && out.size() <= ItemCatalogue::kMaxNameBytes;
}

// Empty when the row is sound, else what is wrong with it.
std::string ReadItem(const json& j, size_t rarityCount, ItemEntry& e) {
    if (!j.is_object()) return "not an object";
    // A missing key reads as null and then fails the type check, so it is refused like a value of
    // the wrong type.
    if (!ReadName(j.value("name", json()), e.name)) return "bad name";
    const json& rarity = j.value("rarity", json());
    if (!rarity.is_number_integer()) return "bad rarity";
    e.rarity = rarity.get<int>();
    // The rarity is an index into the rarity table: with 8 rarities, 0 to 7 pass. The negative
    // test comes first because the cast to size_t would turn -1 into a huge number.
    if (e.rarity < 0 || size_t(e.rarity) >= rarityCount) return "rarity out of range";
    const json& value = j.value("value", json());
    // Compared as long long before it is narrowed to int, so 3000000000 is refused here and never
    // reaches the conversion below.
    if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 1000000000)
        return "bad value";
    e.value = value.get<int>();
    // Growth time is optional and counts as 0 when absent, unlike name, rarity and value.
    const json& growth = j.value("growthMinutes", json(0));
    if (!growth.is_number() || !std::isfinite(growth.get<double>()) || growth.get<double>() < 0 ||
        growth.get<double>() > 100000)
        return "bad growthMinutes";
    e.growthMinutes = growth.get<float>();
    const json& paint = j.value("paint", json());
    if (paint.is_string()) {
        std::string name = paint.get<std::string>();
        if (name.empty() || name.size() > 125) return "bad paint name";
        e.paint = std::move(name);
    } else if (!paint.is_null()) {
        return "bad paint";
    }
    // A look that is absent or not an object leaves the default shape and colour. Inside an
    // object, a malformed entry refuses the row.
    if (const json& look = j.value("look", json()); look.is_object()) {
        if (look.contains("shape") && !ReadName(look["shape"], e.shape)) return "bad look shape";
        if (look.contains("color") && !CatalogueFile::ReadColor(look["color"], e.color)) return "bad look colour";
    }
    if (j.contains("wood") && !CatalogueFile::ReadColor(j["wood"], e.wood)) return "bad wood colour";
    if (j.contains("leaf") && !CatalogueFile::ReadColor(j["leaf"], e.leaf)) return "bad leaf colour";
    return {};
}

// Keeps the entry's defaults, so a refused item has value 0, no growth time and no paint.
ItemEntry Placeholder() {
    ItemEntry e;
    e.name = "Unknown";
    return e;
}

} // namespace

std::optional<ItemCatalogue> ItemCatalogue::Parse(std::string_view text, Log& log) {
    if (text.size() > kMaxFileBytes) {
        log.Error(Str("[ITEMS] the item data is ", text.size(), " bytes, over the limit of ", kMaxFileBytes));
        return std::nullopt;
    }
    // The last argument turns parse exceptions off; bad text comes back as a discarded value,
    // tested next.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        log.Error("[ITEMS] the item data is not a JSON object");
        return std::nullopt;
    }
    const json& rarities = root.value("rarities", json());
    const json& items = root.value("items", json());
    if (!rarities.is_array() || !items.is_array() || rarities.size() > kMaxEntries ||
        items.size() > kMaxEntries) {
        log.Error("[ITEMS] the item data needs the arrays \"rarities\" and \"items\"");
        return std::nullopt;
    }
    if (rarities.size() < kMinRarities || items.size() < kMinItems) {
        log.Error(Str("[ITEMS] the item data has ", items.size(), " items and ", rarities.size(),
                      " rarities; the game needs at least ", kMinItems, " and ", kMinRarities));
        return std::nullopt;
    }
    ItemCatalogue c;
    for (size_t i = 0; i < rarities.size(); ++i) {
        RarityEntry r;
        const json& j = rarities[i];
        if (!j.is_object() || !ReadName(j.value("name", json()), r.name) ||
            !CatalogueFile::ReadColor(j.value("main", json()), r.main) ||
            !CatalogueFile::ReadColor(j.value("secondary", json()), r.secondary)) {
            log.Error(Str("[ITEMS] rarity ", i, " is malformed; shown as plain"));
            // Replaced and not skipped, because items refer to rarities by position. Dropping
            // rarity 2 would make rarity 3 answer to its number.
            r = RarityEntry{"?", {1, 1, 1, 1}, {0.2f, 0.2f, 0.2f, 0.9f}};
        }
        c.rarities.push_back(std::move(r));
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const json& j = items[i];
        const json& id = j.is_object() ? j.value("id", json()) : json();
        // A row that is not an object has no id and so refuses the whole file too. Row 5 carrying
        // id 6 does the same, since lookups by position would return the wrong item.
        if (!id.is_number_integer() || id.get<long long>() != static_cast<long long>(i)) {
            log.Error(Str("[ITEMS] item row ", i, " does not carry id ", i, "; the item data is refused"));
            return std::nullopt;
        }
        ItemEntry e;
        if (std::string fault = ReadItem(j, c.rarities.size(), e); !fault.empty()) {
            log.Error(Str("[ITEMS] item ", i, " refused (", fault, "); it stays an inert placeholder"));
            // The entry may be half filled when ReadItem gives up, so it is replaced as a whole.
            e = Placeholder();
        }
        c.items.push_back(std::move(e));
    }
    return c;
}

std::optional<ItemCatalogue> ItemCatalogue::Load(const std::filesystem::path& file, Log& log) {
    std::optional<std::string> text = CatalogueFile::Read(file, kMaxFileBytes, log, "[ITEMS] the item data");
    if (!text) return std::nullopt;
    return Parse(*text, log);
}

} // namespace bramble
