/*
 * Turns the JSON text of the structure data into a table. Load hands the file's text to Parse,
 * which refuses the whole table when its size, shape or numbering is wrong. Rows then pass through
 * ReadRow one by one, and a fault found there costs only that row.
 */
#include "building/StructureCatalogue.h"
#include "engine/core/Log.h"
#include "farming/CatalogueFile.h"
#include <cmath>
#include <nlohmann/json.hpp>

namespace bramble {

namespace {

using json = nlohmann::json;

// Empty when the row is sound, else what is wrong with it.
std::string ReadRow(const json& j, StructureEntry& e) {
    // A missing key reads as null and fails the type test, so name and template are required,
    // while usesGrid, boxStyle and icon may be left out. Fields are stored as they pass, so after
    // a fault e is partly filled.
    const json& name = j.value("name", json());
    if (!name.is_string() || name.get<std::string>().empty() ||
        name.get<std::string>().size() > StructureCatalogue::kMaxNameBytes)
        return "bad name";
    e.name = name.get<std::string>();
    const json& prefab = j.value("template", json());
    if (!prefab.is_string() || !StructureCatalogue::IsTemplateName(prefab.get<std::string>()))
        return "bad template";
    e.prefab = prefab.get<std::string>();
    const json& grid = j.value("usesGrid", json(true));
    if (!grid.is_boolean()) return "bad usesGrid";
    e.usesGrid = grid.get<bool>();
    const json& style = j.value("boxStyle", json(0));
    if (!style.is_number_integer() || style.get<long long>() < 0 || style.get<long long>() > 1000)
        return "bad boxStyle";
    e.boxStyle = style.get<int>();
    if (j.contains("icon") && !CatalogueFile::ReadColor(j["icon"], e.icon)) return "bad icon colour";
    return {};
}

} // namespace

bool StructureCatalogue::IsTemplateName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    // Only ASCII ranges count: "Shed_2" passes, while "Shed 2" and accented letters fail.
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::optional<StructureCatalogue> StructureCatalogue::Parse(std::string_view text, Log& log) {
    if (text.size() > kMaxFileBytes) {
        log.Error(Str("[STRUCTURES] the structure data is ", text.size(), " bytes, over the limit of ",
                      kMaxFileBytes));
        return std::nullopt;
    }
    // With exceptions turned off, malformed text comes back as a discarded value instead of
    // throwing.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        log.Error("[STRUCTURES] the structure data is not a JSON object");
        return std::nullopt;
    }
    const json& rows = root.value("structures", json());
    if (!rows.is_array() || rows.empty() || rows.size() > kMaxEntries) {
        log.Error(Str("[STRUCTURES] the structure data needs the array \"structures\" of 1 to ", kMaxEntries,
                      " rows"));
        return std::nullopt;
    }
    StructureCatalogue c;
    for (size_t i = 0; i < rows.size(); ++i) {
        const json& j = rows[i];
        const json& id = j.is_object() ? j.value("id", json()) : json();
        // Identifiers must count up from 0 without gaps: ids 0, 1, 3 fail at row 2. A row that is
        // not an object gets a null id and fails here too, so ReadRow sees only objects.
        if (!id.is_number_integer() || id.get<long long>() != static_cast<long long>(i)) {
            log.Error(Str("[STRUCTURES] row ", i, " does not carry id ", i, "; the structure data is refused"));
            return std::nullopt;
        }
        StructureEntry e;
        if (std::string fault = ReadRow(j, e); !fault.empty()) {
            log.Error(Str("[STRUCTURES] structure ", i, " refused (", fault, "); it stays an inert placeholder"));
            // Drops what ReadRow had already stored, such as a template accepted before a later
            // field failed.
            e = StructureEntry{};
            e.name = "Unknown";
        }
        c.structures.push_back(std::move(e));
    }
    return c;
}

std::optional<StructureCatalogue> StructureCatalogue::Load(const std::filesystem::path& file, Log& log) {
    std::optional<std::string> text = CatalogueFile::Read(file, kMaxFileBytes, log, "[STRUCTURES] the structure data");
    if (!text) return std::nullopt;
    return Parse(*text, log);
}

} // namespace bramble
