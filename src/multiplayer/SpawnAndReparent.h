#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace bramble {

// Lets a network object placed under a parent in the game scene go live on the network and
// stay under that parent.
class SpawnAndReparent : public Component {
public:
    Ref<GameObject> ParentObject;
    BRAMBLE_FIELDS(SpawnAndReparent, ParentObject)

    void OnFirstFrame() override;
    void SetupDelayServerRpc();

private:
    Routine SetupDelay();
};

} // namespace bramble
