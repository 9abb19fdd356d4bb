#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"

namespace bramble {

enum class OutlineMode { All, VisibleOnly };

// A coloured rim around the object's meshes (and its children's), for highlighted objects.
// VisibleOnly draws the rim only where the object itself can be seen.
class Outline : public Component {
public:
    float width = 4.0f; // pixels
    Color color{1.0f, 0.85f, 0.2f, 1.0f};
    OutlineMode mode = OutlineMode::All;
    BRAMBLE_FIELDS(Outline, width, color)

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace bramble
