#pragma once
#include "engine/core/Component.h"
#include "engine/ui/UiRect.h"

namespace bramble {

// The layout of a canvas element inside its parent's rectangle. The anchors are fractions of the
// parent rectangle; the pivot is a fraction of this rectangle. The canvas module turns these into
// the object's local position every frame, so the object's world position is its pivot in screen
// pixels. Moving the object's transform directly (say, to a projected screen point) is kept: the
// next layout folds the move back into anchoredPosition.
class RectTransform final : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};
    BRAMBLE_FIELDS(RectTransform, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta)

    void OnCreate() override;

    // The object's element, as GetComponent finds it but by its exact type: layout, drawing and
    // pointer tests ask this of every object on every canvas each frame, several times.
    static RectTransform* Of(const GameObject& g);

    // Fills the parent (anchors 0..1, no offsets).
    void Stretch();
    // Anchors and pivot at one point of the parent, e.g. (0, 1) for the top-left corner.
    void AnchorAt(Vector2 point);

    // This rectangle in its own local units, relative to the pivot; valid after a layout.
    UiRect Rect() const { return rect_; }
    // Axis-aligned bounds on screen in pixels; valid after a layout.
    UiRect ScreenRect() const { return screenRect_; }
    Vector2 ScreenPosition() const;
    void SetScreenPosition(Vector2 screenPoint);
    // Whether a screen point lies inside the rectangle (rotation and scale included).
    bool ContainsScreenPoint(Vector2 screenPoint) const;
    // False when the point is plainly outside: beyond the screen bounds of the last layout, while
    // neither the rectangle nor the transform has changed since. A cheap first test for hits.
    bool MayContainScreenPoint(Vector2 screenPoint) const;

    // Lays the element out in the parent rectangle (in the parent's local units). Called by the
    // canvas module; exposed so that a freshly built panel can be measured in the same frame.
    void LayoutIn(const UiRect& parentRect);
    // The canvas root's rectangle is the screen's, not its parent's.
    void SetRootRect(Vector2 size);
    void UpdateScreenRect();

    // A parked element (a panel kept for later, moved off the screen) is left out of layout,
    // drawing and pointer tests together with everything under it. It keeps its place and
    // state; the first layout after it is unparked takes in any move made meanwhile.
    void SetParked(bool parked) { parked_ = parked; }
    bool Parked() const { return parked_; }

private:
    UiRect rect_;
    UiRect screenRect_;
    Vector2 lastLocal_;
    Vector2 lastAnchored_;
    uint64_t screenRectVersion_ = 0; // the transform's version screenRect_ was taken at
    bool screenRectFresh_ = false;   // rect_ unchanged since screenRect_ was taken
    bool tracking_ = false; // lastLocal_ and lastAnchored_ hold a known state
    bool parked_ = false;
};

} // namespace bramble
