#pragma once
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "farming/ItemScript.h"

namespace bramble {

// The panel over a world item: name, rarity in its colours, the gold sign, and the take button.
class ItemPopupScript : public Component {
public:
    Ref<Text> ItemName;
    Ref<Text> ItemRarity;
    Ref<Image> Background;
    Ref<ItemScript> itemscript;
    Ref<GameObject> GoldSign;
    BRAMBLE_FIELDS(ItemPopupScript, ItemName, ItemRarity, Background, itemscript, GoldSign)

    void OnPhysicsTick() override;
    void TakeItem();
};

} // namespace bramble
