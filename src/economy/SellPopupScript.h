#pragma once
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace bramble {

// The sell panel: what the held item is worth, and the button that sells it.
class SellPopupScript : public Component {
public:
    Ref<Text> ItemValue;
    Ref<Text> ItemRarity;
    Ref<Image> Background;
    Ref<GameObject> goldentext;
    BRAMBLE_FIELDS(SellPopupScript, ItemValue, ItemRarity, Background, goldentext)

    // Sells the local player's held item into the local player's money; nothing crosses the network.
    void SellItem();
};

} // namespace bramble
