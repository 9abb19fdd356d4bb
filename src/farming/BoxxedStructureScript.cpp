/*
 * Keeps the box's picture and label colour in step with the replicated StructureID, looking both
 * icon and name up in the device's StructureLabels.
 */
#include "farming/BoxxedStructureScript.h"
#include "engine/core/Device.h"
#include "engine/render/Material.h"
#include "farming/StructureLabels.h"

namespace bramble {

void BoxxedStructureScript::OnFirstFrame() {
    StructureID.OnValueChanged([this](const int& a, const int& b) { reapplyImage(a, b); });
    // Shows the value already held instead of waiting for a change.
    reapplyImage();
}

void BoxxedStructureScript::reapplyImage(int, int) {
    const StructureLabels* labels = device().GetInstance<StructureLabels>();
    const UiSprite* icon = labels ? labels->StructureIconOf(StructureID) : nullptr;
    // An unknown structure leaves the previous picture and colour in place.
    if (!icon) return;
    if (IconImage) IconImage->sprite = *icon;
    if (Label && icon->texture) {
        // The label carries the icon's middle colour.
        const auto& px = icon->texture->Pixels();
        size_t w = size_t(icon->texture->Width()), h = size_t(icon->texture->Height());
        // Pixels are stored row by row with four bytes each: a 64 by 64 icon gives (32 * 64 + 32)
        // * 4 = 8320.
        size_t i = ((h / 2) * w + w / 2) * 4;
        if (i + 2 < px.size()) {
            auto base = Label->GetMaterial();
            // The colour is set on a clone, so the base material keeps its own.
            auto m = base ? base->Clone() : std::make_shared<Material>();
            m->color = {px[i] / 255.0f, px[i + 1] / 255.0f, px[i + 2] / 255.0f, 1};
            Label->SetMaterial(m);
        }
    }
}

std::string BoxxedStructureScript::StructureTitle() const {
    const StructureLabels* labels = device().GetInstance<StructureLabels>();
    std::string name = labels ? labels->StructureDisplayName(StructureID) : std::string();
    // An empty name covers both absent labels and a structure they do not name.
    return name.empty() ? std::string("Boxed Structure") : name;
}

} // namespace bramble
