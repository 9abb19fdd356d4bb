#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"

namespace bramble {

// Deep down the world turns red and the cave sound plays. The object it sits on is watched every
// checkInterval seconds, so the change comes within one interval of crossing depthThreshold, not
// at once. On a player, only the copy this device plays changes this device's light.
class DepthLightingHandler : public NetworkedComponent {
public:
    Ref<AudioSource> caveambience;
    Color normalAmbientColor;
    float normalReflectionIntensity = 1;
    Color deepAmbientColor{1, 0, 0, 1};
    float deepReflectionIntensity = 0.1f;
    float depthThreshold = -50;
    bool isInDeepArea = false;
    float checkInterval = 10;
    BRAMBLE_FIELDS(DepthLightingHandler, caveambience, normalAmbientColor, normalReflectionIntensity,
                   deepAmbientColor, deepReflectionIntensity, depthThreshold, isInDeepArea, checkInterval)

    void OnFirstFrame() override;
    void OnDestroy() override;

    // One look at the height: switches to the deep lighting or back when the side changed.
    void CheckDepth();
    // Whether some depth lighting on this device has the ambient light set to its deep colour.
    static bool HoldsAmbient(Device& device);

private:
    Routine DepthCheck();
    bool WatchesThisDevice() const;
    void SetSceneLight(Color ambient, float reflection);
    void EnterDeep();
    void LeaveDeep();
};

} // namespace bramble

BRAMBLE_NETWORKED(DepthLightingHandler)
