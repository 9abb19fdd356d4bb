/*
 * Loads kit.json once per device and hands out colours, sizes, materials and meshes from it. A
 * KitStore module on the device holds the parsed file together with the caches, and it is created
 * by the first call that needs it. Lookups that miss fall back to a given value or a marker colour
 * and are logged once. Paint and the mesh functions turn their parameters into a text key and
 * return the cached object when the key is known, so equal requests share one instance.
 */
#include "content/ContentKit.h"
#include "content/KitShapes.h"
#include "engine/core/Device.h"
#include "engine/core/DeviceModule.h"
#include "engine/platform/ContentFolder.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/storage/FileIO.h"
#include "engine/ui/UiTexture.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace bramble::ContentKit {

namespace {

using json = nlohmann::json;

constexpr Color kMissingColour{1, 0, 1, 1};
constexpr size_t kMaxKitBytes = 1 << 20;

// Reads the pairs of hex digits after '#' as red, green, blue and, in the nine-character form,
// alpha. "#FF8000" gives 1, 128 / 255 (about 0.502) and 0, with alpha left at 1. On failure `out`
// is not touched.
bool ReadHexColour(const json& v, Color& out) {
    if (!v.is_string()) return false;
    const std::string& s = v.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    float channels[4] = {0, 0, 0, 1};
    // Seven characters give three rounds and nine give four, because i * 2 + 1 is where a pair
    // starts and must lie inside the string.
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        unsigned value = 0;
        for (size_t k = 1 + i * 2; k < 3 + i * 2; ++k) {
            char c = s[k];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return false;
            value = value * 16 + unsigned(digit);
        }
        channels[i] = float(value) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// The kit file and what was built from it, once per device.
class KitStore : public DeviceModule {
public:
    // std::less<> lets the maps be searched with a string_view without building a std::string
    // first.
    std::map<std::string, Color, std::less<>> palette;
    // Starts as an empty object, so lookups work and simply find nothing when the file could not
    // be loaded.
    json pieces = json::object();
    std::map<std::string, std::shared_ptr<Mesh>, std::less<>> meshes;
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materials;
    std::set<std::string, std::less<>> reported;

    // Loading happens only when the module is added. A failed load is therefore not tried again
    // for this device, and the kit stays empty.
    static KitStore& Of(Device& d) {
        if (auto* k = d.GetModule<KitStore>()) return *k;
        auto& k = d.AddModule<KitStore>();
        k.Load(d);
        return k;
    }

    // Logs a missing entry once, so a kit file with a gap says so without flooding the log.
    void ReportOnce(Device& d, const std::string& what) {
        // insert reports true in `second` only when the text is new, which makes the set the
        // memory of what was already logged.
        if (reported.insert(what).second) d.GetLog().Warning("[KIT] " + what);
    }

private:
    void Load(Device& d) {
        auto file = ContentFile("kit.json");
        std::string error;
        std::optional<std::string> text = FileIO::ReadAll(file, kMaxKitBytes, &error);
        if (!text) {
            d.GetLog().Error(Str("[KIT] ", file.string(), " cannot be read (", error, "); the kit is empty"));
            return;
        }
        // With exceptions switched off, malformed text yields a discarded value instead of a
        // throw. That value is not an object, so the next check covers bad syntax and a wrong
        // top-level type alike.
        json doc = json::parse(*text, nullptr, false);
        if (!doc.is_object()) {
            d.GetLog().Error(Str("[KIT] ", file.string(), " is not a JSON object; the kit is empty"));
            return;
        }
        // Both sections are optional. A bad colour loses just its own entry, and asking for that
        // name later ends in the missing colour.
        if (auto it = doc.find("palette"); it != doc.end() && it->is_object())
            for (auto& [name, value] : it->items()) {
                Color c;
                if (ReadHexColour(value, c))
                    palette[name] = c;
                else
                    d.GetLog().Warning(Str("[KIT] palette colour \"", name, "\" is not #RRGGBB; skipped"));
            }
        if (auto it = doc.find("pieces"); it != doc.end() && it->is_object()) pieces = *it;
    }
};

// Returns a pointer into the store's own JSON, or nullptr if the piece is unknown, is not an
// object or lacks the key. The pointer is good only while `pieces` stays unchanged.
const json* PieceValue(KitStore& kit, std::string_view piece, std::string_view key) {
    auto p = kit.pieces.find(std::string(piece));
    if (p == kit.pieces.end() || !p->is_object()) return nullptr;
    auto v = p->find(std::string(key));
    return v == p->end() ? nullptr : &*v;
}

bool Finite(const json& v) {
    // The type test must come first, since get<double>() throws on a string.
    return v.is_number() && std::isfinite(v.get<double>());
}

// Joins the shape name and the values into a cache key: a box of 1 by 2.5 by 0.15 becomes "box 1
// 2.5 0.15". Five significant digits are kept, so sizes of 1.00001 and 1.00002 both read "1" and
// share whichever mesh was built first.
std::string Key(const char* shape, std::initializer_list<float> values) {
    std::string key = shape;
    char buffer[32];
    for (float v : values) {
        std::snprintf(buffer, sizeof buffer, " %.5g", double(v));
        key += buffer;
    }
    return key;
}

} // namespace

Color Colour(Device& device, std::string_view name) {
    KitStore& kit = KitStore::Of(device);
    if (auto it = kit.palette.find(name); it != kit.palette.end()) return it->second;
    kit.ReportOnce(device, Str("the palette has no colour \"", name, "\""));
    return kMissingColour;
}

// A value of the wrong type counts as missing, so it is reported and replaced by the fallback too.
float Number(Device& device, std::string_view piece, std::string_view key, float fallback) {
    KitStore& kit = KitStore::Of(device);
    const json* v = PieceValue(kit, piece, key);
    if (v && Finite(*v)) return v->get<float>();
    kit.ReportOnce(device, Str("piece ", piece, " has no number \"", key, "\""));
    return fallback;
}

Vector3 Size(Device& device, std::string_view piece, std::string_view key, Vector3 fallback) {
    KitStore& kit = KitStore::Of(device);
    const json* v = PieceValue(kit, piece, key);
    // All three entries have to be usable numbers. One bad entry discards the whole size, so file
    // values and fallback values are not mixed. The length is tested before the entries are
    // indexed.
    if (v && v->is_array() && v->size() == 3 && Finite((*v)[0]) && Finite((*v)[1]) && Finite((*v)[2]))
        return {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
    kit.ReportOnce(device, Str("piece ", piece, " has no size \"", key, "\""));
    return fallback;
}

std::shared_ptr<Material> MaterialNamed(Device& device, std::string_view name) {
    auto* render = device.GetModule<RenderModule>();
    return render ? render->Materials().Get(name) : nullptr;
}

// Clones on each call and caches nothing, which is why the caller may change the result.
std::shared_ptr<Material> Tint(Device& device, std::string_view base, Color color) {
    auto m = MaterialNamed(device, base);
    if (!m) return nullptr;
    auto tinted = m->Clone();
    tinted->color = color;
    return tinted;
}

std::shared_ptr<Material> Paint(Device& device, std::string_view base, Color color) {
    KitStore& kit = KitStore::Of(device);
    // The key is made of the base name and the four channels, so "Wood" in opaque orange (1, 0.5,
    // 0) is stored as "Wood 1 0.5 0 1".
    std::string key = Key(std::string(base).c_str(), {color.r, color.g, color.b, color.a});
    if (auto it = kit.materials.find(key); it != kit.materials.end()) return it->second;
    std::shared_ptr<Material> m;
    if (device.GetModule<RenderModule>()) {
        m = Tint(device, base, color);
    } else {
        // Without a renderer the look is still described, so headless runs show who wears what.
        m = std::make_shared<Material>();
        m->name = std::string(base);
        m->color = color;
    }
    // A null result, from a base the library does not know, is not stored, so a later call looks
    // the base up again.
    if (m) kit.materials[key] = m;
    return m;
}

std::shared_ptr<Material> Paint(Device& device, std::string_view base, std::string_view paletteName) {
    // The name is resolved to a colour before the cache is asked, so two palette names with the
    // same colour share one material.
    return Paint(device, base, Colour(device, paletteName));
}

// The key must include everything `build` depends on, because for a known key the function is not
// called and the stored mesh is returned as it is.
std::shared_ptr<Mesh> Shape(Device& device, const std::string& key,
                            const std::function<std::shared_ptr<Mesh>()>& build) {
    KitStore& kit = KitStore::Of(device);
    // Indexing adds an empty entry for a new key. References into a std::map survive other
    // insertions, so `mesh` stays valid even if `build` asks for further shapes.
    auto& mesh = kit.meshes[key];
    if (!mesh) mesh = build();
    return mesh;
}

std::shared_ptr<Mesh> Box(Device& device, Vector3 size) {
    return Shape(device, Key("box", {size.x, size.y, size.z}), [&] { return MeshBuilder::Box(size); });
}

std::shared_ptr<Mesh> RoundedBox(Device& device, Vector3 size, float bevel) {
    return Shape(device, Key("rounded", {size.x, size.y, size.z, bevel}),
                 [&] { return KitShapes::RoundedBox(size, bevel); });
}

std::shared_ptr<Mesh> Cylinder(Device& device, float radius, float height, int segments) {
    return Shape(device, Key("cylinder", {radius, height, float(segments)}),
                 [&] { return MeshBuilder::Cylinder(radius, height, segments); });
}

std::shared_ptr<Mesh> Sphere(Device& device, float radius, int segments, int rings) {
    return Shape(device, Key("sphere", {radius, float(segments), float(rings)}),
                 [&] { return MeshBuilder::Sphere(radius, segments, rings); });
}

std::shared_ptr<Mesh> Cone(Device& device, float radius, float height, int segments) {
    return Shape(device, Key("cone", {radius, height, float(segments)}),
                 [&] { return MeshBuilder::Cone(radius, height, segments); });
}

std::shared_ptr<Mesh> Disc(Device& device, float radius, float depth, int segments) {
    return Shape(device, Key("disc", {radius, depth, float(segments)}), [&] {
        MeshBuilder b;
        // The cylinder stands along y, so it is turned by 90 degrees about x to face along z. The
        // turn is baked into the vertices, which leaves the object's own rotation free.
        b.Append(*MeshBuilder::Cylinder(radius, depth, segments),
                 Matrix4x4::TRS({}, Quaternion::Euler(90, 0, 0), Vector3::One()));
        return b.Build("Disc");
    });
}

std::shared_ptr<Mesh> Rope(Device& device, float length, float radius, float sag) {
    // The 6 and 10 are the same for all ropes and so are missing from the key. If they become
    // parameters, they have to be added to it.
    return Shape(device, Key("rope", {length, radius, sag}), [&] { return KitShapes::Rope(length, radius, sag, 6, 10); });
}

std::shared_ptr<Mesh> Star(Device& device, float radius, float depth) {
    return Shape(device, Key("star", {radius, depth}), [&] { return KitShapes::Star(radius, depth); });
}

GameObject* AddVisual(Device& device, Transform* parent, std::string_view name, std::shared_ptr<Mesh> mesh,
                      std::shared_ptr<Material> material, Vector3 localPosition, Vector3 localScale) {
    GameObject* g = device.CreateObject(std::string(name), parent);
    g->transform().SetLocalPosition(localPosition);
    g->transform().SetLocalScale(localScale);
    g->AddComponent<MeshRenderer>(std::move(mesh), std::move(material));
    return g;
}

// Builds a new texture on each call, with no caching.
UiSprite PaintIcon(const std::function<Color(int x, int y)>& pixel) {
    auto texture = std::make_shared<UiTexture>(32, 32);
    auto& px = texture->Pixels();
    // Clamps before scaling so that out-of-range channels cannot wrap around in a byte; 0.5
    // becomes 127.5 and rounds to 128.
    auto u8 = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const Color c = pixel(x, y);
            // Four bytes per pixel, row after row: pixel (1, 2) starts at (2 * 32 + 1) * 4 = 260.
            // The alpha of the returned colour is ignored and the icon is opaque.
            size_t i = size_t(y * 32 + x) * 4;
            px[i] = u8(c.r), px[i + 1] = u8(c.g), px[i + 2] = u8(c.b), px[i + 3] = 255;
        }
    texture->MarkChanged();
    UiSprite s;
    s.texture = texture;
    return s;
}

} // namespace bramble::ContentKit
