#pragma once
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include <cstdint>

namespace bramble {

class Device;
class GameObject;
class Transform;
class Collider;
struct ControllerColliderHit;

// Which lifecycle ticks a component class overrides; found at compile time so that the device
// only walks the components that have something to do.
enum TickMask : uint8_t { kTickFrame = 1, kTickPhysics = 2, kTickLate = 4 };

// Base of everything attached to a scene object. The engine calls the hooks in this order:
// OnCreate (when the object is first active), OnEnable, OnFirstFrame (before the first tick),
// then each frame OnPhysicsTick (fixed 0.02 s steps), OnFrame, routines, OnLateTick;
// OnDisable and OnDestroy at the end of the frame in which it is destroyed.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Device& device() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnPhysicsTick() {}
    virtual void OnLateTick() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnControllerHit(const ControllerColliderHit&) {}
    virtual void OnNetworkSpawn() {}
    virtual void OnNetworkDespawn() {}

    // The class name as the save file writes it (no namespace).
    virtual const char* TypeName() const;
    virtual const FieldTable& Fields() const;
    // Whether the plot save writes this component. Only the kinds that belong in the save file
    // say so (the plot's scripts and the screen elements they carry); everything else is left out.
    virtual bool SavedWithPlot() const { return false; }

    // Runs the routine until its first wait. Refused (logged) when the object is inactive.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;

private:
    friend class GameObject;
    friend class Device;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool created_ = false; // OnCreate has run
    bool started_ = false; // OnFirstFrame has run
    bool onEnabledCalled_ = false;
    bool tickable_ = false; // active, enabled and started: gets ticks
    uint8_t tickMask_ = 0;
    uint32_t typeIndex_ = 0;
    int32_t tickSlot_[3] = {-1, -1, -1};
};

} // namespace bramble
