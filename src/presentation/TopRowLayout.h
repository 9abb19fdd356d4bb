#pragma once
#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRect.h"
#include <string>
#include <vector>

namespace bramble {

// Keeps a row of screen elements clear of the corner controls at any screen shape: the row sits
// at the top (centred, or against the right edge), dropped below every listed control it would
// meet, whether that control shows now or not, so the row never jumps when a control opens. An
// announcement, when named, goes under the row. The controls are found by name among the
// enabled canvases' own children once they exist (the player's screen is built after this).
class TopRowLayout : public Component {
public:
    std::vector<Ref<RectTransform>> row;  // children of one canvas, side by side
    std::vector<std::string> keepClearOf; // names of corner controls
    std::string noticeName;               // an announcement anchored at the centre, or none
    float align = 0.5f;                   // 0.5 centred, 1 against the right edge
    float side = 40;                      // from the right edge when against it
    float gap = 20;                       // between the row and what it avoids
    float margin = 20;                    // from the top of the screen

    void OnLateTick() override;

    // The row's top edge (canvas units from the bottom) in a canvas of this size, kept below every
    // given rectangle (canvas units, origin bottom-left) that the row would meet.
    static float RowTop(Vector2 canvas, float left, float width, float height, const std::vector<UiRect>& clearOf,
                        float gap, float margin);

private:
    void Resolve();
    std::vector<Ref<RectTransform>> clear_;
    Ref<RectTransform> notice_;
    size_t namesFound_ = 0;
    int framesToResolve_ = 0;
};

} // namespace bramble
