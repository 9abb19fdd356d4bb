#include "player/JoystickScript.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/input/InputScriptPlayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiModule.h"
#include "presentation/GameSettings.h"

namespace bramble {

namespace {
// Placed through the layout of the parent, not its current world pose: the player's canvas hangs
// under the player's body, which turns between two layouts.
void MoveTo(const Ref<GameObject>& object, Vector2 screenPoint) {
    if (!object) return;
    Transform* parent = object->transform().Parent();
    auto* parentRect = parent ? parent->gameObject().GetComponent<RectTransform>() : nullptr;
    auto* canvas = object->GetComponentInParent<Canvas>();
    if (!parentRect || !canvas || canvas->ScaleFactor() <= 0) {
        if (auto* rt = object->GetComponent<RectTransform>()) rt->SetScreenPosition(screenPoint);
        return;
    }
    UiRect box = parentRect->ScreenRect();
    Vector2 pivot = box.Min() + Vector2::Scale(parentRect->pivot, box.Size());
    Vector2 local = (screenPoint - pivot) / canvas->ScaleFactor();
    object->transform().SetLocalPosition({local.x, local.y, object->transform().LocalPosition().z});
}
} // namespace

Vector2 JoystickScript::Direction(Vector2 v) {
    float length = v.Magnitude();
    return length > 0.00001f ? v / length : Vector2{};
}

float JoystickScript::CanvasScale() const {
    auto* canvas = joystickbackground ? joystickbackground->GetComponentInParent<Canvas>(true) : nullptr;
    return canvas && canvas->ScaleFactor() > 0 ? canvas->ScaleFactor() : 1.0f;
}

void JoystickScript::PlaceKnob(Vector2 screenPoint) {
    MoveTo(joystick, screenPoint);
}

void JoystickScript::PlaceRing(Vector2 screenPoint) {
    MoveTo(joystickbackground, screenPoint);
}

void JoystickScript::OnFirstFrame() {
    device().GetTime().targetFrameRate = 60;
    // A desktop player steers with the keys: the stick waits for a finger.
    if (auto* input = device().GetModule<InputModule>()) shown_ = input->PlatformHasTouch();
    if (!joystickbackground) return;
    // The ring's rest place must be read from this screen's layout, not the template's.
    if (auto* ui = device().GetModule<UiModule>()) ui->LayoutNow();
    if (auto* ring = joystickbackground->GetComponent<RectTransform>()) {
        joystickoriginalposition = ring->ScreenPosition();
        // Canvas units: the ring's own height, whatever the screen's scale.
        joystickRadius = ring->Rect().height;
    }
}

bool JoystickScript::TakesPress(Vector2 screenPoint) const {
    if (!joystickPanel || !joystickPanel->ScreenRect().Contains(screenPoint)) return false;
    UiModule* ui = device().GetModule<UiModule>();
    Graphic* top = ui ? ui->RaycastTop(screenPoint) : nullptr;
    // A button or panel under the finger keeps the press, even one drawn beneath the stick's area.
    return !top || top->transform().IsChildOf(joystickPanel->transform());
}

void JoystickScript::Reset() {
    joystickvector = {};
    PlaceKnob(joystickoriginalposition);
    PlaceRing(joystickoriginalposition);
    activeTouchId = -1;
}

Vector2 JoystickScript::DesktopPush() const {
    if (auto* script = device().GetModule<InputScriptPlayer>())
        if (std::optional<Vector2> stick = script->Stick()) return Direction(*stick);
    return KeysPush();
}

Vector2 JoystickScript::KeysPush() const {
    InputModule* input = device().GetModule<InputModule>();
    if (!input) return {};
    Vector2 push;
    const GameSettings& keys = GameSettings::Of(device());
    auto held = [&](GameKey action, KeyCode arrow) {
        return input->GetKey(keys.Key(action)) || input->GetKey(arrow);
    };
    if (held(GameKey::Forward, KeyCode::UpArrow)) push.y += 1;
    if (held(GameKey::Back, KeyCode::DownArrow)) push.y -= 1;
    if (held(GameKey::Right, KeyCode::RightArrow)) push.x += 1;
    if (held(GameKey::Left, KeyCode::LeftArrow)) push.x -= 1;
    return Direction(push);
}

void JoystickScript::OnFrame() {
    InputModule* input = device().GetModule<InputModule>();
    if (!input) return;
    for (const Touch& t : input->Touches()) {
        if (t.fingerId == activeTouchId) {
            if (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary) {
                Vector2 d = t.position - joysticktouchposition;
                joystickvector = Direction(d);
                // The fingers come in screen pixels; the radius is in canvas units.
                float radius = joystickRadius * CanvasScale();
                PlaceKnob(d.Magnitude() < radius ? joysticktouchposition + d
                                                 : joysticktouchposition + joystickvector * radius);
            } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
                Reset();
            }
        } else if (t.phase == TouchPhase::Began && activeTouchId == -1 && TakesPress(t.position)) {
            activeTouchId = t.fingerId;
            joysticktouchposition = t.position;
            PlaceKnob(t.position);
            PlaceRing(t.position);
        }
    }
    // The finger may vanish without an end phase (a lost window focus clears the touches).
    if (activeTouchId != -1) {
        bool present = false;
        for (const Touch& t : input->Touches())
            present = present || t.fingerId == activeTouchId;
        if (!present) Reset();
    }
    if (activeTouchId == -1) joystickvector = DesktopPush();
    UpdateShown(*input);
}

void JoystickScript::UpdateShown(const InputModule& input) {
    bool touched = false;
    for (const Touch& t : input.Touches())
        touched = touched || (t.phase == TouchPhase::Began && !input.IsEmulatedTouch(t.fingerId));
    if (touched)
        shown_ = true;
    else if (activeTouchId == -1 && KeysPush() != Vector2{})
        shown_ = false;
    for (GameObject* part : {joystickbackground.Get(), joystick.Get()})
        if (part && part->ActiveSelf() != shown_) part->SetActive(shown_);
}

} // namespace bramble
