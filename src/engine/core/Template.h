#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace bramble {

class Device;
class GameObject;

// A reference to an object template by its registered name.
struct TemplateRef {
    std::string name;
    TemplateRef() = default;
    TemplateRef(std::string n) : name(std::move(n)) {}
    TemplateRef(const char* n) : name(n) {}
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

// Fills a fresh root object (already named after the template) with components and children.
using TemplateBuilder = std::function<void(GameObject& root)>;
// Creates the root objects of a scene.
using SceneBuilder = std::function<void(Device& device)>;

// What a template is for, beyond how to build it.
struct TemplateTraits {
    // Saved records may name it: a load rebuilds its objects from a save file. Templates that
    // are not (players, panels, carried models) are never created from a file.
    bool savedWithPlot = false;
};

// Object templates and scenes known to one device, registered by the content code at start-up.
class ContentRegistry {
public:
    void RegisterTemplate(const std::string& name, TemplateBuilder builder, TemplateTraits traits = {}) {
        templates_[name] = {std::move(builder), traits};
    }
    void RegisterScene(const std::string& name, SceneBuilder builder) { scenes_[name] = std::move(builder); }
    const TemplateBuilder* FindTemplate(std::string_view name) const {
        auto it = templates_.find(name);
        return it == templates_.end() ? nullptr : &it->second.build;
    }
    // The traits it was registered with; nullptr for an unknown name.
    const TemplateTraits* FindTraits(std::string_view name) const {
        auto it = templates_.find(name);
        return it == templates_.end() ? nullptr : &it->second.traits;
    }
    bool SavedWithPlot(std::string_view name) const {
        const TemplateTraits* traits = FindTraits(name);
        return traits && traits->savedWithPlot;
    }
    const SceneBuilder* FindScene(std::string_view name) const {
        auto it = scenes_.find(std::string(name));
        return it == scenes_.end() ? nullptr : &it->second;
    }
    struct TemplateEntry {
        TemplateBuilder build;
        TemplateTraits traits;
    };
    const std::map<std::string, TemplateEntry, std::less<>>& Templates() const { return templates_; }

private:
    std::map<std::string, TemplateEntry, std::less<>> templates_;
    std::map<std::string, SceneBuilder> scenes_;
};

} // namespace bramble
