/*
 * Checks that scene objects lose their networking components in single player and keep them in
 * multiplayer. The fixture runs once per mode and sets that mode on a loading screen before the
 * objects under test are created. Each test object is then given a few frames, since the
 * components are removed while the device steps and not when they are added.
 */
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "flow/CheckIfMultiplayer.h"
#include "flow/LoadingScreenScript.h"
#include "multiplayer/SpawnAndReparent.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble::test {
namespace {

// Scene objects that carry networking parts lose them in single player and keep them otherwise.
class SinglePlayerStripTest : public ::testing::TestWithParam<bool> {
protected:
    SinglePlayerStripTest() : device(QuietOptions(dir.Path())), scope(device) {
        device.AddModule<NetModule>();
        GameObject* screen = device.CreateObject("LoadingScreen");
        auto* ls = screen->AddComponent<LoadingScreenScript>();
        ls->ismultiplayer = GetParam();
        device.Step(1.0f / 60.0f);
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i)
            device.Step(1.0f / 60.0f);
    }
    // The order of these members matters: the device needs the folder's path, and the scope needs
    // the device, so they are built downwards and destroyed upwards.
    TempDir dir;
    Device device;
    Device::Scope scope;
};

TEST_P(SinglePlayerStripTest, NetworkPartsGoOnlyInSinglePlayer) {
    bool multiplayer = GetParam();
    struct Case {
        bool hasTransform;
        bool transformStays;
    };
    // With Hastransform true, single player removes both components; with it false, the
    // NetworkTransform stays and just the NetworkObject goes. In multiplayer both stay in either
    // case.
    for (Case c : {Case{true, false}, Case{false, true}}) {
        GameObject* door = device.CreateObject("Door");
        door->AddComponent<NetworkObject>();
        door->AddComponent<NetworkTransform>();
        door->AddComponent<CheckIfMultiplayer>()->Hastransform = c.hasTransform;
        Step(2);
        EXPECT_EQ(door->GetComponent<NetworkObject>() != nullptr, multiplayer);
        EXPECT_EQ(door->GetComponent<NetworkTransform>() != nullptr, multiplayer || c.transformStays);
    }

    GameObject* shelf = device.CreateObject("Shelf");
    GameObject* crate = device.CreateObject("Crate", &shelf->transform());
    crate->AddComponent<NetworkObject>();
    auto* reparent = crate->AddComponent<SpawnAndReparent>();
    Step(3);
    // In both modes the crate must end up under its shelf, whether or not it was spawned on the
    // network.
    EXPECT_EQ(crate->transform().Parent(), &shelf->transform());
    if (multiplayer) {
        EXPECT_EQ(reparent->ParentObject.Get(), shelf) << "the parent is remembered before spawning";
        EXPECT_NE(crate->GetComponent<NetworkObject>(), nullptr);
    } else {
        EXPECT_EQ(crate->GetComponent<NetworkObject>(), nullptr);
    }
}

// Names the runs by mode: false becomes Single and true becomes Network.
INSTANTIATE_TEST_SUITE_P(Modes, SinglePlayerStripTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Network" : "Single"; });

} // namespace
} // namespace bramble::test
