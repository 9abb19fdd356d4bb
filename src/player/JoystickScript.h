#pragma once
#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/ui/RectTransform.h"

namespace bramble {

class InputModule;

// The floating joystick: a finger that lands in its panel, on no other element, becomes the
// stick's centre and the direction to where it slides is the output. Desktops drive the same
// vector with W/A/S/D and the arrow keys (the movement keys are the player's settings), and input
// scripts with their stick.
class JoystickScript : public Component {
public:
    Ref<GameObject> joystick;           // the knob
    Ref<GameObject> joystickbackground; // the ring
    Ref<RectTransform> joystickPanel;
    Vector2 joystickvector;
    Vector2 joysticktouchposition;
    Vector2 joystickoriginalposition;
    float joystickRadius = 0;
    int activeTouchId = -1;
    BRAMBLE_FIELDS(JoystickScript, joystick, joystickbackground, joystickPanel, joystickvector,
                   joysticktouchposition, joystickoriginalposition, joystickRadius, activeTouchId)

    void OnFirstFrame() override;
    void OnFrame() override;

    // Unit length, or zero when the length is at most 0.00001.
    static Vector2 Direction(Vector2 v);

private:
    void Reset();
    // Screen pixels per canvas unit of the stick's canvas.
    float CanvasScale() const;
    // A finger that lands in the panel on nothing but the stick's own area.
    bool TakesPress(Vector2 screenPoint) const;
    void PlaceKnob(Vector2 screenPoint);
    void PlaceRing(Vector2 screenPoint);
    // The keys' and the script's push while no finger holds the stick; zero when none.
    Vector2 DesktopPush() const;
    Vector2 KeysPush() const;
    // The ring and knob show on a touch screen or once a finger (not the mouse) has touched, and
    // hide while the keys steer until the next touch; they only show, so what a press reaches
    // does not change.
    void UpdateShown(const InputModule& input);

    bool shown_ = true;
};

} // namespace bramble
