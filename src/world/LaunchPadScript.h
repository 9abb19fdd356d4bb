#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace bramble {

// The pad's trigger: a player walking in gets a lift on top of the throw the pad's tagged body
// gives their walking.
class LaunchPadScript : public Component {
public:
    float launchForce = 10;
    BRAMBLE_FIELDS(LaunchPadScript, launchForce)

    void OnTriggerEnter(Collider& other) override;
};

} // namespace bramble
