#pragma once
#include "content/Content.h"
#include "engine/core/Device.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/tween/TweenModule.h"
#include "engine/ui/UiModule.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble::test {

// A device with the canvas, tween and physics modules and the game's content, in the main menu.
class MenuFixture : public ::testing::Test {
protected:
    MenuFixture() : device(QuietOptions(dir.Path(), "menu")), scope(device) {
        device.AddModule<PhysicsWorld>();
        device.AddModule<UiModule>();
        device.AddModule<TweenModule>();
        RegisterContent(device);
        device.LoadSceneNow("MainMenu");
        Step();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            device.Step(1.0f / 60.0f);
    }
    // Steps whole frames until at least `seconds` of game time have passed.
    void StepSeconds(double seconds) {
        double end = device.GetTime().time + seconds - 1e-6;
        while (device.GetTime().time < end)
            Step();
    }
    template <class T> T* Find() { return device.FindObjectOfType<T>(true); }

    TempDir dir;
    Device device;
    Device::Scope scope;
};

} // namespace bramble::test
