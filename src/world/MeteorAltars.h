#pragma once
#include "engine/core/Component.h"

namespace bramble {

// The meteor event's two altar looks, cooling down and ready, which the event switches for the
// local player. The player template carries it; unset, it takes the two looks of the scene's
// "MeteorAltar".
class MeteorAltars : public Component {
public:
    Ref<GameObject> CooldownAltar;
    Ref<GameObject> NormalAltar;
    BRAMBLE_FIELDS(MeteorAltars, CooldownAltar, NormalAltar)

    static constexpr const char* kAltarName = "MeteorAltar";
    static constexpr const char* kCooldownName = "CooldownAltar";
    static constexpr const char* kNormalName = "NormalAltar";

    void OnFirstFrame() override;
    // Shows the altar cooling down while a meteor is out, or ready for the next offering.
    void ShowCooldown(bool cooling);
};

} // namespace bramble
