/*
 * Gives the data loaders two checks on outside input: one turns a file into text under a size
 * limit, the other turns a JSON array into a colour. Both report bad input through their return
 * value, so the caller decides whether to refuse a file or a single row.
 */
#include "farming/CatalogueFile.h"
#include "engine/core/Log.h"
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace bramble {

std::optional<std::string> CatalogueFile::Read(const std::filesystem::path& file, size_t maxBytes, Log& log,
                                               std::string_view what) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    // The error_code overload reports a missing file here instead of throwing.
    if (ec) {
        log.Error(Str(what, ": cannot read ", file.string()));
        return std::nullopt;
    }
    if (size > maxBytes) {
        log.Error(Str(what, ": ", file.string(), " is too big (", size, " bytes)"));
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool CatalogueFile::ReadColor(const nlohmann::json& j, Color& out) {
    if (!j.is_array() || j.size() != 4) return false;
    float v[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!j[i].is_number()) return false;
        v[i] = j[i].get<float>();
        if (!std::isfinite(v[i]) || v[i] < 0.0f || v[i] > 1.0f) return false;
    }
    // Written only after all four numbers have passed, so a rejected array leaves the caller's
    // colour as it was.
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

} // namespace bramble
