#pragma once
#include "engine/physics/LayerMask.h"
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace bramble {

// The names of the 32 physics layers. The first few carry the usual built-in names; a game names
// its own layers (8 and up) at start-up. Each physics world holds one table.
class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    static constexpr int kTransparentFX = 1;
    static constexpr int kIgnoreRaycast = 2;
    static constexpr int kWater = 4;
    static constexpr int kUI = 5;

    Layers();

    // -1 when no layer has the name.
    int NameToLayer(std::string_view name) const;
    // Empty for an unnamed or out-of-range layer.
    const std::string& LayerToName(int layer) const;
    // Refused (false) for an out-of-range layer, an empty name or a name another layer has.
    bool SetLayerName(int layer, std::string name);
    // The mask of the named layers; unknown names add nothing.
    LayerMask GetMask(std::initializer_list<std::string_view> names) const;

private:
    std::array<std::string, kCount> names_;
};

} // namespace bramble
