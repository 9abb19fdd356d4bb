/*
 * Scales the element by a sine wave around the size recorded on the first frame, so each frame
 * starts from that size and nothing accumulates.
 */
#include "presentation/UIPulse.h"
#include "engine/core/Device.h"
#include <cmath>

namespace bramble {

void UIPulse::OnFirstFrame() {
    if (!uiElement) uiElement = GetComponent<RectTransform>();
    if (uiElement) originalScale = uiElement->transform().LocalScale();
}

void UIPulse::OnFrame() {
    if (!uiElement) return;
    float t = float(device().GetTime().unscaledTime);
    // With pulseAmount 0.05 the scale swings between 0.95 and 1.05 times originalScale.
    uiElement->transform().SetLocalScale(originalScale * (1.0f + pulseAmount * std::sin(t * pulseSpeed)));
}

} // namespace bramble
