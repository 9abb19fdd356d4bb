#pragma once
#include "engine/core/Component.h"

namespace bramble {

class Collider;

// A hat lying somewhere on the island: the local player who walks into it finds it. Each device
// finds its own, so the pickup stays for the other players.
class HatPickup : public Component {
public:
    int HatID = 0;
    BRAMBLE_FIELDS(HatPickup, HatID)

    void OnFirstFrame() override;
    void OnTriggerEnter(Collider& other) override;
};

} // namespace bramble
