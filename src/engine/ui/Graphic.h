#pragma once
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/ui/UiDrawList.h"

namespace bramble {

class RectTransform;
class UiFontLibrary;

// What an element needs while it adds its triangles for one frame.
struct UiDrawContext {
    UiDrawList& list;
    UiFontLibrary& fonts;
    float canvasScale = 1;            // screen pixels per canvas unit
    std::shared_ptr<UiTexture> white; // a texture whose `whiteUv` texel is opaque white
    UiRect whiteUv;
};

// Base of the visible canvas elements. A raycast target is what pointer tests hit: a press on it
// belongs to the interface (even where it is fully transparent), not to the world behind.
class Graphic : public Component {
public:
    // Screen elements are written with the plot object that carries them.
    bool SavedWithPlot() const override { return true; }
    Color color = Color::White();
    bool raycastTarget = true;
    // A catch-all area (an invisible touch pad): hit only where no other target is, whatever the
    // draw order, so it never takes a press meant for a button drawn beneath it.
    bool raycastFallback = false;

    void OnCreate() override;
    RectTransform* rectTransform() const;
    virtual void Populate(UiDrawContext& ctx) = 0;
};

} // namespace bramble
