#pragma once
#include "engine/core/GameObject.h"

namespace bramble {

// The panel over a storage slot: store the held item.
class ItemSlotPopupScript : public Component {
public:
    Ref<Component> AssociatedItemSlot; // an ItemSlotTarget
    BRAMBLE_FIELDS(ItemSlotPopupScript, AssociatedItemSlot)

    void StoreItem();
};

} // namespace bramble
