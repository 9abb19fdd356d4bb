#pragma once
#include "engine/core/Component.h"

namespace bramble {

// The daily shop's part of the player's screen: the shop panel and its badge. The elements sit on the
// player's canvas; the feature that owns them switches them.
class DailyShopScreen : public Component {
public:
    Ref<GameObject> DailyShop;
    Ref<GameObject> DailyShopNotification;
    BRAMBLE_FIELDS(DailyShopScreen, DailyShop, DailyShopNotification)

};

} // namespace bramble
