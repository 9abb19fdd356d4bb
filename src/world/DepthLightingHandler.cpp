#include "world/DepthLightingHandler.h"
#include "engine/core/Device.h"
#include "engine/render/RenderModule.h"
#include <algorithm>

namespace bramble {

namespace {

// Which handler, if any, has the device's ambient light in its deep colour.
struct DeepAmbientHolder {
    explicit DeepAmbientHolder(Device&) {}
    const DepthLightingHandler* holder = nullptr;
};

} // namespace

bool DepthLightingHandler::HoldsAmbient(Device& device) {
    return device.State<DeepAmbientHolder>().holder != nullptr;
}

void DepthLightingHandler::OnFirstFrame() {
    if (auto* render = device().GetModule<RenderModule>()) {
        normalAmbientColor = render->Settings().ambientLight;
        normalReflectionIntensity = render->Settings().reflectionIntensity;
    }
    StartRoutine(DepthCheck());
}

Routine DepthLightingHandler::DepthCheck() {
    for (;;) {
        CheckDepth();
        // A zero or negative interval would spin inside one frame.
        co_await Wait(std::max(checkInterval, 0.02f));
    }
}

bool DepthLightingHandler::WatchesThisDevice() const {
    // Another device's player diving changes nothing here.
    return !InNetworkGame() || !GetNetworkObject() || IsOwner();
}

void DepthLightingHandler::CheckDepth() {
    if (!WatchesThisDevice()) return;
    float height = transform().Position().y;
    if (height < depthThreshold && !isInDeepArea)
        EnterDeep();
    else if (height >= depthThreshold && isInDeepArea)
        LeaveDeep();
}

void DepthLightingHandler::SetSceneLight(Color ambient, float reflection) {
    if (auto* render = device().GetModule<RenderModule>()) {
        render->Settings().ambientLight = ambient;
        render->Settings().reflectionIntensity = reflection;
    }
}

void DepthLightingHandler::EnterDeep() {
    SetSceneLight(deepAmbientColor, deepReflectionIntensity);
    if (AudioSource* sound = caveambience.Get()) sound->Play();
    isInDeepArea = true;
    device().State<DeepAmbientHolder>().holder = this;
}

void DepthLightingHandler::LeaveDeep() {
    SetSceneLight(normalAmbientColor, normalReflectionIntensity);
    if (AudioSource* sound = caveambience.Get()) sound->Stop();
    isInDeepArea = false;
    auto& state = device().State<DeepAmbientHolder>();
    if (state.holder == this) state.holder = nullptr;
}

void DepthLightingHandler::OnDestroy() {
    // The light outlives the scene: leaving the game from the cave must not take the red along.
    if (isInDeepArea) LeaveDeep();
}

} // namespace bramble
