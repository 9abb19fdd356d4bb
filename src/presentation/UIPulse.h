#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector3.h"
#include "engine/ui/RectTransform.h"

namespace bramble {

// Makes one screen element breathe. Runs on real time, so it keeps pulsing while a menu has
// stopped the game.
class UIPulse : public Component {
public:
    Ref<RectTransform> uiElement;
    float pulseSpeed = 1.0f;
    float pulseAmount = 0.05f;
    Vector3 originalScale = Vector3::One();
    BRAMBLE_FIELDS(UIPulse, uiElement, pulseSpeed, pulseAmount, originalScale)

    void OnFirstFrame() override;
    void OnFrame() override;
};

} // namespace bramble
