#pragma once
#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRect.h"
#include <string>
#include <vector>

namespace bramble {

// Keeps the event boards clear of the corner controls at any screen shape: the boards sit side by
// side at the top centre, dropped below every listed control their row would meet (whether that
// control shows now or not, so a board never jumps when the build toolbar opens), and the event
// announcement goes under the row. The controls are found by name among the canvases' own
// children, once they exist (the player's screen is built after the boards).
class ScreenBoardsLayout : public Component {
public:
    std::vector<Ref<RectTransform>> boards; // anchored at the top centre of their canvas
    std::string noticeName;                 // the announcement, anchored at the centre
    std::vector<std::string> keepClearOf;   // names of corner controls
    float gap = 20;                         // canvas units between the row and what it avoids
    float margin = 20;                      // from the top of the screen

    void OnLateTick() override;

    // The row's top edge (canvas units from the bottom) in a canvas of this size, kept below every
    // given rectangle (canvas units, origin bottom-left) that a row of this width and height meets.
    static float RowTop(Vector2 canvas, float rowWidth, float rowHeight, const std::vector<UiRect>& clearOf,
                        float gap, float margin);

private:
    void Resolve();
    std::vector<Ref<RectTransform>> clear_;
    Ref<RectTransform> notice_;
    size_t namesFound_ = 0;
    int framesToResolve_ = 0;
};

} // namespace bramble
