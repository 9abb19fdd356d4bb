#pragma once
#include "engine/input/InputModule.h"
#include "support/GameScenario.h"
#include "support/WalkRig.h"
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

// Walks up to the vehicle and presses its panel's button, as a player does.
inline void EnterThroughPrompt(WalkRig& rig, VehicleScript& vehicle) {
    Vector3 at = vehicle.transform().Position() + vehicle.transform().Right() * 2.6f;
    rig.Teleport(at + Vector3{0, 0.5f, 0});
    VehiclePopupScript* panel = nullptr;
    for (int i = 0; i < 120 && !panel; ++i) {
        rig.Game().Step();
        panel = rig.Game()->FindObjectOfType<VehiclePopupScript>();
    }
    ASSERT_NE(panel, nullptr) << "no enter panel beside the vehicle";
    EXPECT_EQ(panel->VehicleName->text, vehicle.VehicleName);
    rig.Game().With([&] { panel->EnterVehicle(); });
    rig.Game().Step();
}

inline Vector3 Flat(Vector3 v) {
    return {v.x, 0, v.z};
}

} // namespace bramble::test
