#pragma once
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace bramble {

class StorePedestalScript;

// The purchase panel of a store pedestal: what it sells, its price, and the button that buys it.
class PurchasePopupScript : public Component {
public:
    Ref<Text> ItemName;
    Ref<Text> ItemRarity;
    Ref<Image> Background;
    Ref<Text> Price;
    Ref<StorePedestalScript> pedestalscript;
    BRAMBLE_FIELDS(PurchasePopupScript, ItemName, ItemRarity, Background, Price, pedestalscript)

    void OnPhysicsTick() override;

    void PurchaseItem();
    void DestroySelf();

private:
    bool linked_ = false;
    bool leaving_ = false;
};

} // namespace bramble
