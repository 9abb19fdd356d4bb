#pragma once
#include <string>

namespace bramble {

class Device;
class GameObject;

// An engine subsystem attached to a device (physics world, input, renderer, network...). The
// device calls it at fixed points of the frame; lower Order() runs first at each point.
class DeviceModule {
public:
    virtual ~DeviceModule() = default;
    virtual int Order() const { return 0; }
    virtual void OnFrameStart(Device&) {}         // before anything else: input, network receive
    virtual void OnPhysicsStep(Device&, float) {} // after the components' physics ticks
    virtual void OnFrameEnd(Device&) {}           // after the late ticks: tweens, network send
    virtual void OnRender(Device&) {}
    virtual void OnSceneLoaded(Device&, const std::string&) {}
    virtual void OnObjectDestroying(Device&, GameObject&) {} // before its components' OnDestroy
    virtual void OnShutdown(Device&) {}
};

} // namespace bramble
