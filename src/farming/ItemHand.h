#pragma once
#include "engine/math/Color.h"
#include "farming/ItemAttributes.h"
#include <cstdint>
#include <memory>

namespace bramble {

class Device;
class Material;

// The hand of the local player as the farm's items and slots reach it. The player implements
// it in a folder above this one; the items find it through the session's local player.
class ItemHand {
public:
    virtual ~ItemHand() = default;
    // The local player's hand, or nullptr while there is none.
    static ItemHand* Local(Device& device);

    // Puts an item into the hand; the caller takes care of the world item.
    virtual void PickUpItem(const ItemAttributes& item) = 0;
    // Network game: takes the world item with this network object id; the host answers by
    // putting its carried model into this hand or by refusing.
    virtual void ClaimWorldItem(uint64_t itemNetworkObjectId, const ItemAttributes& item) = 0;
    // What the hand holds now (its cached values; item kNoItem when empty).
    virtual ItemAttributes HeldItem() const = 0;

    // The golden looks set on the player: the fruit material and rim, and the wall paint.
    struct GoldLooks {
        std::shared_ptr<Material> fruit;
        std::shared_ptr<Material> wall;
        Color rim{1.0f, 0.84f, 0.2f, 1.0f};
    };
    virtual GoldLooks Gold() const = 0;

    // Host: tells every device (a late joiner too) that this hand carries the model.
    virtual void AnnounceCarried(uint64_t modelNetworkObjectId) = 0;
    // Host, on a player's copy: what the host put into that player's hand (kNoItem when nothing).
    virtual ItemAttributes CarriedOnHost() const = 0;
    // Host: the carried item went into a slot or a pot; its model goes and its owner's hand
    // empties.
    virtual void CarriedItemUsed() = 0;
};

} // namespace bramble
