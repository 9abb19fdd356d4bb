#include "farming/BoxxedStructureScript.h"
#include "engine/render/Material.h"
#include <cmath>

namespace bramble {

void BoxxedStructureScript::OnFirstFrame() {
    StructureID.OnValueChanged([this](const int&, const int&) { reapplyImage(); });
    reapplyImage();
}

Color BoxxedStructureScript::LabelColor(int structureID) {
    // Spread neighbouring identifiers around the colour wheel.
    float hue = std::fmod(float(structureID < 0 ? -structureID : structureID) * 0.618034f, 1.0f) * 6.0f;
    float x = 1.0f - std::fabs(std::fmod(hue, 2.0f) - 1.0f);
    Color c = hue < 1   ? Color{1, x, 0}
              : hue < 2 ? Color{x, 1, 0}
              : hue < 3 ? Color{0, 1, x}
              : hue < 4 ? Color{0, x, 1}
              : hue < 5 ? Color{x, 0, 1}
                        : Color{1, 0, x};
    return {0.25f + 0.7f * c.r, 0.25f + 0.7f * c.g, 0.25f + 0.7f * c.b, 1};
}

void BoxxedStructureScript::reapplyImage() {
    if (!IconImage) return;
    auto base = IconImage->GetMaterial();
    auto m = base ? base->Clone() : std::make_shared<Material>();
    m->color = LabelColor(StructureID);
    IconImage->SetMaterial(m);
}

} // namespace bramble
