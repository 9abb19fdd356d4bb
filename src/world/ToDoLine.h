#pragma once
#include "engine/core/Component.h"
#include "engine/render/LineRenderer.h"

namespace bramble {

// The tutorial's guiding line from the local player to the current objective. Its texture crawls
// towards the objective and repeats once per scene unit.
class ToDoLine : public Component {
public:
    Ref<GameObject> startPoint;
    Ref<GameObject> endPoint;
    float animationSpeed = 2.0f;
    Ref<LineRenderer> lineRenderer;
    float textureOffset = 0;
    // Both ends sit this far above their objects, so the line runs over the ground, not in it.
    float lift = 0.35f;
    BRAMBLE_FIELDS(ToDoLine, startPoint, endPoint, animationSpeed, lineRenderer, textureOffset, lift)

    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void SetPoints();
};

} // namespace bramble
