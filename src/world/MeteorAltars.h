#pragma once
#include "engine/core/Component.h"

namespace bramble {

// The meteor event's two altar looks, cooling down and ready, which the event switches for the
// local player; set on the player template.
class MeteorAltars : public Component {
public:
    Ref<GameObject> CooldownAltar;
    Ref<GameObject> NormalAltar;
    BRAMBLE_FIELDS(MeteorAltars, CooldownAltar, NormalAltar)

    bool SavedWithPlot() const override { return false; }
};

} // namespace bramble
