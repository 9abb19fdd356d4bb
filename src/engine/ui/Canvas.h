#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/ui/UiRect.h"

namespace bramble {

// The root of a screen-space overlay. Its children are laid out in a reference resolution and
// scaled to the screen, blending between matching the width (0) and the height (1), so a layout
// made for a phone in landscape fits any window; on a clearly portrait screen (20 % taller than
// wide) the reference turns upright too, so elements keep their size when the phone is turned.
// Draw order follows the hierarchy: earlier siblings draw behind later ones; canvases draw in
// sortOrder.
//
// The canvas's own children that are pinned to a screen edge (anchors at one point along an axis)
// keep inside the safe area along that axis; stretched ones (backgrounds) still fill the screen.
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

    // Pins the canvas to the screen and lays out every element under it; safe is in pixels.
    // userScale: the player's interface size on top of the fit to the screen.
    void Layout(Vector2 screenSize, UiInsets safe = {}, float userScale = 1.0f);

private:
    float scale_ = 1;
};

} // namespace bramble
