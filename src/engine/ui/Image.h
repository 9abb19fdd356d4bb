#pragma once
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSprite.h"

namespace bramble {

enum class ImageFillMethod { None, Horizontal, Vertical, Radial360 };

// A sprite or a plain coloured rectangle. With a fill method it shows only fillAmount of itself:
// a bar growing from fillOrigin (0 left/bottom, 1 right/top), or a pie growing from the top
// (origins 0 bottom, 1 right, 2 top, 3 left) — progress bars and timers. A sprite with a border
// is drawn nine-sliced when it is not filling.
class Image : public Graphic {
public:
    ImageFillMethod fillMethod = ImageFillMethod::None;
    float fillAmount = 1;
    int fillOrigin = 0;
    bool fillClockwise = true;
    UiSprite sprite;
    BRAMBLE_FIELDS(Image, color, raycastTarget, fillMethod, fillAmount, fillOrigin, fillClockwise)

    void Populate(UiDrawContext& ctx) override;

private:
    void PopulateSliced(UiDrawContext& ctx, const UiRect& r);
    void PopulateRadial(UiDrawContext& ctx, const UiRect& r, const UiRect& uv, float amount);
};

} // namespace bramble
