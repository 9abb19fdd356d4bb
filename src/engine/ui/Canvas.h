#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector2.h"

namespace bramble {

// The root of a screen-space overlay. Its children are laid out in a reference resolution and
// scaled to the screen, blending between matching the width (0) and the height (1), so a layout
// made for a phone in landscape fits any window. Draw order follows the hierarchy: earlier
// siblings draw behind later ones; canvases draw in sortOrder.
class Canvas : public Component {
public:
    Vector2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0;
    BRAMBLE_FIELDS(Canvas, referenceResolution, matchWidthOrHeight, sortOrder)

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    // Screen pixels per canvas unit at the last layout.
    float ScaleFactor() const { return scale_; }
    static float ComputeScale(Vector2 screen, Vector2 reference, float matchWidthOrHeight);

    // Pins the canvas to the screen and lays out every element under it.
    void Layout(Vector2 screenSize);

private:
    float scale_ = 1;
};

} // namespace bramble
