#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace bramble {

// Stretches its object, a rope model whose long axis is y, between two ends every frame; with an
// end missing it stays as it is.
class RopeScript : public Component {
public:
    Ref<GameObject> pointA;
    Ref<GameObject> pointB;
    BRAMBLE_FIELDS(RopeScript, pointA, pointB)

    // The model's length at scale 1: at the scale set here it spans the two ends exactly.
    static constexpr float kModelLength = 0.8f;

    void OnFrame() override;
};

} // namespace bramble
