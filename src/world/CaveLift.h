#pragma once
#include "engine/core/Component.h"

namespace bramble {

class Collider;

// The lift cage of a mine shaft: the local player who steps in comes out at the other end.
class CaveLift : public Component {
public:
    Ref<GameObject> Destination;
    BRAMBLE_FIELDS(CaveLift, Destination)

    void OnTriggerEnter(Collider& other) override;
};

} // namespace bramble
