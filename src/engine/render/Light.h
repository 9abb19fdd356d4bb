#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"

namespace bramble {

// The sun: a directional light shining along its object's forward axis, with a shadow map.
class Light : public Component {
public:
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    bool shadows = true;
    float shadowStrength = 0.75f; // 0: no darkening, 1: only ambient light in shadow
    BRAMBLE_FIELDS(Light, intensity, shadows, shadowStrength)

    void OnEnable() override;
    void OnDisable() override;
};

} // namespace bramble
