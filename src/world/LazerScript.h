#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Template.h"
#include "engine/physics/LayerMask.h"
#include "engine/render/LineRenderer.h"

namespace bramble {

// A beam from the laser along its forward direction to the first wall within reach; the end
// object (which wears stones down) sits where it meets the wall.
class LazerScript : public Component {
public:
    Ref<LineRenderer> lineRenderer;
    TemplateRef trainPrefab;
    float maxLaserDistance = 50;
    LayerMask wallMask = LayerMask::Of(0);
    Ref<GameObject> trainInstance;
    BRAMBLE_FIELDS(LazerScript, lineRenderer, trainPrefab, maxLaserDistance, trainInstance)

    void OnFirstFrame() override;
    void OnFrame() override;
    // A laser switched off (laser eyes that end) leaves no end object behind to wear stones.
    void OnDisable() override;
    void OnDestroy() override;

    // Where the beam ends this frame.
    Vector3 BeamEnd() const { return end_; }

private:
    Vector3 end_;
};

} // namespace bramble
