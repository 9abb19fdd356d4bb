/*
 * Gives UI tests a running device with a canvas, helpers that build elements on it, and an input
 * frame they can write by hand. A test fills `input` through Press, Move and Release or directly,
 * then calls Step; the input source hands that frame to the module and prepares the next one from
 * it. Buttons and fingers that are down therefore stay down over several steps without being
 * written again.
 */
#pragma once
#include "engine/core/Device.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiModule.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble::test {

// A device with the canvas module, a "Canvas" at the default reference resolution, and input
// that the test writes into `input` before each Step.
class UiFixture : public ::testing::Test {
protected:
    // dir is declared before device, so the folder exists when the device is built and is removed
    // after it.
    UiFixture() : device(QuietOptions(dir.Path())) {
        ui = &device.AddModule<UiModule>();
        ui->SetInputSource([this] {
            UiInputFrame f = input;
            input = {};
            input.hasMouse = f.hasMouse;
            input.mousePosition = f.mousePosition;
            // A press turns into a held button from the next frame on, unless it was released in
            // the same frame. Once set, mouseHeld carries over until the test clears it.
            input.mouseHeld = f.mouseHeld || (f.mouseDown && !f.mouseUp);
            // Fingers carry on as stationary until the test ends them.
            for (const auto& t : f.touches)
                if (t.phase != UiPointerPhase::Ended && t.phase != UiPointerPhase::Canceled)
                    input.touches.push_back({t.id, t.position, {}, UiPointerPhase::Stationary});
            return f;
        });
        Device::Scope scope(device);
        canvasObject = device.CreateObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }

    // Listeners in derived fixtures point at their members; end the scene while those still exist.
    void TearDown() override { device.Shutdown(); }

    // Frames have a fixed length of 1/60 s, so results do not depend on how fast the machine is.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            device.Step(1.0f / 60.0f);
    }

    // A null parent means the canvas itself. `size` is added to the span between the anchors: with
    // equal anchors it is the element's size, while anchors 0 to 1 with size 0 fill the parent on
    // that axis.
    RectTransform* MakeRect(Transform* parent, const char* name, Vector2 anchorMin, Vector2 anchorMax,
                            Vector2 pivot, Vector2 position, Vector2 size) {
        Device::Scope scope(device);
        GameObject* g = device.CreateObject(name, parent ? parent : &canvasObject->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchorMin = anchorMin;
        rt->anchorMax = anchorMax;
        rt->pivot = pivot;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return rt;
    }

    // A plain coloured image centred on `center` (canvas units from the canvas centre).
    Image* MakeImage(Transform* parent, const char* name, Vector2 center, Vector2 size,
                     Color color = Color::White()) {
        RectTransform* rt = MakeRect(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, center, size);
        auto* img = rt->gameObject().AddComponent<Image>();
        img->color = color;
        return img;
    }

    // Adds a touch without looking for the finger, so it must not be down already. Step before
    // moving it, or Moved replaces Began in the same frame.
    void Press(int finger, Vector2 at) { input.touches.push_back({finger, at, {}, UiPointerPhase::Began}); }
    void Move(int finger, Vector2 to) { SetTouch(finger, to, UiPointerPhase::Moved); }
    void Release(int finger, Vector2 at) { SetTouch(finger, at, UiPointerPhase::Ended); }
    // Updates the finger carried over from the last frame, or adds it with no delta. From (10, 10)
    // to (30, 10) the delta is (20, 0); a second call before the next Step measures from (30, 10).
    void SetTouch(int finger, Vector2 at, UiPointerPhase phase) {
        for (auto& t : input.touches)
            if (t.id == finger) {
                t.deltaPosition = at - t.position;
                t.position = at;
                t.phase = phase;
                return;
            }
        input.touches.push_back({finger, at, {}, phase});
    }

    TempDir dir;
    Device device;
    UiModule* ui = nullptr;
    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    UiInputFrame input;
};

inline void ExpectRectNear(const UiRect& actual, const UiRect& expected, float tol = 0.01f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.width, expected.width, tol);
    EXPECT_NEAR(actual.height, expected.height, tol);
}

} // namespace bramble::test
