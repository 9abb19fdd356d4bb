#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"

namespace bramble {

// The panel over a lever: flips a bridge, or opens and closes a car door.
class LeverPopupScript : public Component {
public:
    Ref<Component> bridgescript; // a BridgeTarget
    Ref<Animator> caranimator;
    bool IsBridge = false;
    BRAMBLE_FIELDS(LeverPopupScript, bridgescript, caranimator, IsBridge)

    void flipLever();
};

} // namespace bramble
