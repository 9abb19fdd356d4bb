/*
 * Keeps materials by name, filled from JSON or through Add and handed out as shared pointers.
 * LoadFile checks the size and passes the text to LoadText, which builds each material separately,
 * so one bad entry is warned about and skipped while the others still load. Textures go through a
 * cache shared by all loads. Get and Has both resolve their argument through StripPrefix, but only
 * Get warns about a miss.
 */
#include "engine/render/MaterialLibrary.h"
#include "engine/math/Mathf.h"
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace bramble {

namespace {
using Json = nlohmann::json;

// Accepts three or four numbers, clamped to 0..1, or a hex string; alpha is 1 when left out. For
// example "#ff8000" gives 255, 128, 0 and so about (1, 0.5, 0, 1). The output is written only on
// success, so a refused value leaves the old colour in place.
bool ReadColor(const Json& v, Color& out) {
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].is_number()) return false;
            double d = v[i].get<double>();
            if (!std::isfinite(d)) return false;
            c[i] = Mathf::Clamp01(float(d));
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        unsigned parts[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
            char* end = nullptr;
            std::string byte = s.substr(1 + i * 2, 2);
            parts[i] = unsigned(std::strtoul(byte.c_str(), &end, 16));
            // strtoul stops at the first character it cannot use: for "1g" end is one short, and
            // the colour is refused.
            if (end != byte.c_str() + 2) return false;
        }
        out = {parts[0] / 255.0f, parts[1] / 255.0f, parts[2] / 255.0f, parts[3] / 255.0f};
        return true;
    }
    return false;
}

bool ReadVec2(const Json& v, Vector2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    double x = v[0].get<double>(), y = v[1].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    out = {float(x), float(y)};
    return true;
}

// Texture references stay inside the content folder: no absolute paths, no way up.
bool SafeRelativePath(const std::string& s) {
    // The ".." test compares whole path components, so "a/../b" is refused while "a..b" passes.
    if (s.empty() || s.size() > 200) return false;
    std::filesystem::path p(s);
    if (p.is_absolute() || p.has_root_name()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    for (char ch : s)
        if (static_cast<unsigned char>(ch) < 0x20) return false;
    return true;
}
} // namespace

// "Materials/Rock" and "Rock" both give "Rock", while "Props/Rock" clears ok. The result is a view
// into the caller's string and lives no longer than that string.
std::string_view MaterialLibrary::StripPrefix(std::string_view pathOrName, bool& ok) {
    ok = true;
    constexpr std::string_view prefix = "Materials/";
    if (pathOrName.substr(0, prefix.size()) == prefix) return pathOrName.substr(prefix.size());
    if (pathOrName.find('/') != std::string_view::npos) ok = false;
    return pathOrName;
}

bool MaterialLibrary::LoadFile(const std::filesystem::path& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        Warn("materials file " + path.string() + " cannot be read: " + ec.message());
        return false;
    }
    // Checked before reading, so an oversized file is never pulled into memory.
    if (size > kMaxFileBytes) {
        Warn("materials file " + path.string() + " is larger than 1 MB; not loaded");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // Texture references in the file are resolved against the folder that holds it.
    return LoadText(ss.str(), path.parent_path());
}

bool MaterialLibrary::LoadText(std::string_view text, const std::filesystem::path& textureDir) {
    // With exceptions turned off, a syntax error comes back as a discarded value instead of a
    // throw. A true result from this function means only that the document was an object; single
    // entries may still have been skipped.
    Json doc = Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Warn("materials file is not a JSON object; no materials loaded");
        return false;
    }
    for (auto& [name, entry] : doc.items()) {
        if (name.empty() || name.size() > kMaxNameBytes || name.find('/') != std::string::npos) {
            Warn("material name \"" + name.substr(0, 40) + "\" refused (empty, too long or with '/')");
            continue;
        }
        if (!entry.is_object()) {
            Warn("material \"" + name + "\" is not an object; skipped");
            continue;
        }
        auto m = std::make_shared<Material>();
        m->name = name;
        bool bad = false;
        // Marks the entry as bad but lets parsing go on, so one load reports every bad field of a
        // material.
        auto fail = [&](const char* field) {
            Warn("material \"" + name + "\": bad \"" + field + "\"; skipped");
            bad = true;
        };
        // Has to come before depthWrite and renderQueue: SetTransparent overwrites both, and
        // reading it later would undo explicit values. With "transparent": true and "depthWrite":
        // true, the material ends up blended and still writes depth.
        if (entry.contains("transparent")) {
            if (!entry["transparent"].is_boolean())
                fail("transparent");
            else
                m->SetTransparent(entry["transparent"].get<bool>());
        }
        if (entry.contains("color") && !ReadColor(entry["color"], m->color)) fail("color");
        if (entry.contains("textureOffset") && !ReadVec2(entry["textureOffset"], m->textureOffset))
            fail("textureOffset");
        if (entry.contains("textureScale") && !ReadVec2(entry["textureScale"], m->textureScale))
            fail("textureScale");
        for (auto [key, flag] : {std::pair<const char*, bool*>{"depthWrite", &m->depthWrite},
                                 {"doubleSided", &m->doubleSided},
                                 {"unlit", &m->unlit},
                                 {"water", &m->water}}) {
            if (!entry.contains(key)) continue;
            if (!entry[key].is_boolean())
                fail(key);
            else
                *flag = entry[key].get<bool>();
        }
        if (entry.contains("renderQueue")) {
            if (!entry["renderQueue"].is_number_integer())
                fail("renderQueue");
            else
                m->renderQueue = std::clamp(entry["renderQueue"].get<int>(), 0, 5000);
        }
        if (entry.contains("texture")) {
            if (!entry["texture"].is_string())
                fail("texture");
            else {
                std::string tex = entry["texture"].get<std::string>();
                if (tex.rfind("procedural:", 0) == 0) {
                    // Materials naming the same reference share one Texture. The slot is a
                    // reference into the map, so filling it also fills the cache.
                    auto& cached = textures_[tex];
                    if (!cached) cached = Texture::Procedural(tex.substr(11));
                    m->mainTexture = cached;
                } else if (!SafeRelativePath(tex)) {
                    fail("texture");
                } else {
                    auto& cached = textures_[tex];
                    std::string error;
                    if (!cached) cached = Texture::Load(textureDir / tex, error);
                    // An unloadable image, unlike a malformed field, does not reject the material.
                    // Its empty slot is erased, so the next material naming that image tries to
                    // load it again.
                    if (!cached) {
                        Warn("material \"" + name + "\": " + error + "; drawn without a texture");
                        textures_.erase(tex);
                    }
                    m->mainTexture = textures_.count(tex) ? textures_[tex] : nullptr;
                }
            }
        }
        // Stored only after every field has passed. A repeated name replaces the pointer in the
        // map, while renderers that already hold the earlier material keep it.
        if (!bad) materials_[name] = std::move(m);
    }
    return true;
}

std::shared_ptr<Material> MaterialLibrary::Get(std::string_view pathOrName) {
    bool ok = true;
    std::string_view name = StripPrefix(pathOrName, ok);
    if (ok) {
        auto it = materials_.find(name);
        if (it != materials_.end()) return it->second;
    }
    // Warns once per spelling, so a lookup repeated every frame does not flood the log. The key is
    // the argument as given: "Rock" and "Materials/Rock" are reported separately.
    if (!reportedMissing_.count(pathOrName)) {
        reportedMissing_.emplace(pathOrName);
        Warn("no material at \"" + std::string(pathOrName.substr(0, kMaxNameBytes + 10)) + "\"");
    }
    return nullptr;
}

bool MaterialLibrary::Has(std::string_view pathOrName) const {
    bool ok = true;
    std::string_view name = StripPrefix(pathOrName, ok);
    return ok && materials_.find(name) != materials_.end();
}

// Ignores null and unnamed materials and replaces any material of the same name. The key is the
// name at this moment; renaming the material afterwards does not move it.
void MaterialLibrary::Add(std::shared_ptr<Material> material) {
    if (!material || material->name.empty()) return;
    // std::move is only a cast, so the name can still be read for the lookup; the pointer is
    // emptied by the assignment itself.
    materials_[material->name] = std::move(material);
}

} // namespace bramble
