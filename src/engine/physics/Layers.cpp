/*
 * Keeps a fixed table of layer names and turns names into layer numbers or masks, with empty
 * strings marking the unnamed slots.
 */
#include "engine/physics/Layers.h"

namespace bramble {

Layers::Layers() {
    names_[kDefault] = "Default";
    names_[kTransparentFX] = "TransparentFX";
    names_[kIgnoreRaycast] = "Ignore Raycast";
    names_[kWater] = "Water";
    names_[kUI] = "UI";
}

int Layers::NameToLayer(std::string_view name) const {
    // Unnamed slots hold empty strings, so without this check an empty name would match slot 3 of
    // a fresh table.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (names_[size_t(i)] == name) return i;
    return -1;
}

const std::string& Layers::LayerToName(int layer) const {
    static const std::string none;
    return layer >= 0 && layer < kCount ? names_[size_t(layer)] : none;
}

bool Layers::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kCount || name.empty()) return false;
    int existing = NameToLayer(name);
    // A layer may be given the name it already has.
    if (existing >= 0 && existing != layer) return false;
    names_[size_t(layer)] = std::move(name);
    return true;
}

LayerMask Layers::GetMask(std::initializer_list<std::string_view> names) const {
    LayerMask mask;
    for (auto n : names)
        mask = mask | LayerMask::Of(NameToLayer(n));
    return mask;
}

} // namespace bramble
