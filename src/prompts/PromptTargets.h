#pragma once
#include <optional>
#include <string>

namespace bramble {

class PlayerHandler;

// What the prompts need from the things they act on. The storage slot, plant pot, bridge,
// garage door, key door and meteor altar components implement these next to their own code.

class ItemSlotTarget {
public:
    virtual ~ItemSlotTarget() = default;
    // The storing rule: whether the held item may go into this slot now.
    virtual bool AcceptsHeldItem(const PlayerHandler& player) const = 0;
    virtual void StoreItemSinglePlayer(int itemID, bool isGold, int structureID, int seedID,
                                       std::optional<std::string> paintName) = 0;
    // Sends the store request to the host.
    virtual void StoreItemNetworked(int itemID, bool isGold, int structureID, int seedID,
                                    std::optional<std::string> paintName) = 0;
};

class PlantPotTarget {
public:
    virtual ~PlantPotTarget() = default;
    virtual int GrowingStageNow() const = 0;
    virtual int GrowingFruitID() const = 0;
    virtual void PlantSeedSinglePlayer(int fruitID) = 0;
    virtual void PlantSeedNetworked(int fruitID) = 0;
};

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
