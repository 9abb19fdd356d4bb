#pragma once
#include "engine/input/InputModule.h"
#include "support/GameScenario.h"
#include "vehicles/VehiclePopupScript.h"
#include "vehicles/VehicleScript.h"
#include <vector>

namespace bramble::test {

// Holds the steering keys on one device for a number of frames (nothing held: released).
inline void HoldKeys(GameDevice& game, std::vector<KeyCode> keys, int frames) {
    auto* input = game->GetModule<InputModule>();
    for (int i = 0; i < frames; ++i) {
        InputFrame f;
        f.keysHeld = keys;
        input->QueueFrame(f);
        game.Step();
    }
}

inline VehicleScript* Vehicle(GameDevice& game, const std::string& name) {
    GameObject* o = game->Find(name);
    return o ? o->GetComponent<VehicleScript>() : nullptr;
}

inline Vector3 Flat(Vector3 v) {
    return {v.x, 0, v.z};
}

} // namespace bramble::test
