#pragma once

namespace bramble {

// What the prompts need from the things above them that they act on. The bridge, garage door,
// key door and meteor altar components implement these next to their own code; the farm's slots
// and pots bring their own (farming/ItemSlotTarget.h, farming/PlantPotTarget.h).

class BridgeTarget {
public:
    virtual ~BridgeTarget() = default;
    virtual void FlipLever() = 0;
};

class GarageDoorTarget {
public:
    virtual ~GarageDoorTarget() = default;
    virtual void InterractWithGarageDoor() = 0;
    virtual void InterractWithGarageDoorNetworked() = 0;
};

class KeyDoorTarget {
public:
    virtual ~KeyDoorTarget() = default;
    virtual void Open() = 0;
    // Opened already, here or by another player: a key is not taken for it.
    virtual bool IsOpen() const = 0;
};

class MeteorAltarTarget {
public:
    virtual ~MeteorAltarTarget() = default;
    virtual void StartMeterEvent() = 0;
};

// The target behind a component reference, or nullptr when it is gone or of another kind.
template <class T, class C> T* TargetOf(const C& ref) {
    return ref ? dynamic_cast<T*>(ref.Get()) : nullptr;
}

} // namespace bramble
