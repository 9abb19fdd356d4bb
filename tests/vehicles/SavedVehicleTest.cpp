/*
 * Saves a plot with a parked car in one game, then loads it in a second game from the same
 * directory. Vehicles are told apart by name, count and position, because the island has a
 * Roadster of its own as well.
 */
#include "support/GameScenario.h"
#include "vehicles/CarController.h"
#include "vehicles/DriveKeys.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

// Counts by the VehicleName field, so copies made from the same template count together.
int Count(test::GameDevice& game, const std::string& name) {
    int n = 0;
    for (VehicleScript* v : game->FindObjectsOfType<VehicleScript>())
        if (v->VehicleName == name) ++n;
    return n;
}

TEST(SavedVehicles, ACarParkedOnThePlotComesBackFrozenWhereItStoodAndTheIslandsOwnAreNotDoubled) {
    test::TempDir dir;
    const Vector3 parked{20, 0.6f, 4};
    const Quaternion facing = Quaternion::Euler(0, 40, 0);
    {
        // This game lives in an inner scope, so it is gone before the second one opens the same
        // directory.
        test::GameDevice game(dir.Path());
        game.Start();
        ASSERT_TRUE(game.UntilPlaying());
        game.With([&] {
            game->Instantiate("Roadster", parked, facing);
            // The island's own truck, driven onto the plot, is not the player's to keep.
            test::Vehicle(game, "Truck")->transform().SetPosition({12, 0.6f, -4});
        });
        game.Step(2);
        EXPECT_EQ(Count(game, "Roadster"), 2);
        game.With([&] { game.Plot()->SavePlotData(false); });
    }
    test::GameDevice game(dir.Path());
    game.Start();
    ASSERT_TRUE(game.UntilPlaying());
    game.Step(30);
    EXPECT_EQ(Count(game, "Roadster"), 2) << "the island's and the saved one";
    // Had the truck standing on the plot been saved too, loading would add it to the island's own
    // and give two.
    EXPECT_EQ(Count(game, "Truck"), 1);
    VehicleScript* saved = nullptr;
    // Both Roadsters share a name, so only the distance to the parking place picks out the saved
    // one.
    for (VehicleScript* v : game->FindObjectsOfType<VehicleScript>())
        if (v->VehicleName == "Roadster" && Vector3::Distance(v->transform().Position(), parked) < 0.5f) saved = v;
    ASSERT_NE(saved, nullptr) << "back where it was parked";
    EXPECT_LT(Quaternion::Angle(saved->transform().Rotation(), facing), 1.0f);
    EXPECT_TRUE(saved->SinkRigidbody->IsKinematic()) << "frozen, as the plot's loading leaves vehicles";
    EXPECT_FALSE(saved->IsBeingDriven);
    Vector3 at = saved->transform().Position();
    game.Step(120);
    EXPECT_LT(Vector3::Distance(saved->transform().Position(), at), 1e-3f);
    EXPECT_EQ(saved->GetComponent<CarController>()->wheelColliders.size(), 4u) << "a whole car, built from its template";
}

} // namespace
} // namespace bramble
