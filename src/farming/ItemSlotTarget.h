#pragma once
#include "farming/ItemAttributes.h"

namespace bramble {

// What the storing prompt needs of a storage slot; prompts sit above farming and act on slots
// through this (tests put a fake behind it).
class ItemSlotTarget {
public:
    virtual ~ItemSlotTarget() = default;
    // The storing rule: whether the held item may go into this slot now.
    virtual bool AcceptsHeldItem(const ItemAttributes& held) const = 0;
    virtual void StoreItemSinglePlayer(const ItemAttributes& item) = 0;
    // Sends the store request to the host; the item leaves the hand only when the host took it.
    virtual void StoreItemNetworked(const ItemAttributes& item) = 0;
};

} // namespace bramble
