#pragma once
#include "engine/render/Material.h"
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace bramble {

// Named materials from the content file (content/materials.json: name -> colour, texture, flags),
// looked up by resource path "Materials/<name>" or by the bare name.
class MaterialLibrary {
public:
    using LogFn = std::function<void(const std::string&)>;
    explicit MaterialLibrary(LogFn warn = {}) : warn_(std::move(warn)) {}

    // Adds every valid entry of the file; bad entries are logged and skipped. False when the file
    // is missing or is not a JSON object.
    bool LoadFile(const std::filesystem::path& path);
    bool LoadText(std::string_view json, const std::filesystem::path& textureDir = {});

    // The shared material, or nullptr (logged once per name). Resources paths other than
    // "Materials/..." are refused.
    std::shared_ptr<Material> Get(std::string_view pathOrName);
    bool Has(std::string_view pathOrName) const;
    void Add(std::shared_ptr<Material> material);
    const std::map<std::string, std::shared_ptr<Material>, std::less<>>& All() const { return materials_; }

    static constexpr size_t kMaxNameBytes = 125;
    static constexpr size_t kMaxFileBytes = 1 << 20;

private:
    static std::string_view StripPrefix(std::string_view pathOrName, bool& ok);
    void Warn(const std::string& line) const {
        if (warn_) warn_(line);
    }

    LogFn warn_;
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materials_;
    std::map<std::string, std::shared_ptr<Texture>> textures_;
    std::set<std::string, std::less<>> reportedMissing_;
};

} // namespace bramble
