#include "engine/ui/UiInputAdapter.h"
#include "engine/input/InputModule.h"

namespace bramble {

namespace {
UiPointerPhase PhaseOf(TouchPhase p) {
    switch (p) {
    case TouchPhase::Began:
        return UiPointerPhase::Began;
    case TouchPhase::Moved:
        return UiPointerPhase::Moved;
    case TouchPhase::Stationary:
        return UiPointerPhase::Stationary;
    case TouchPhase::Ended:
        return UiPointerPhase::Ended;
    case TouchPhase::Canceled:
        return UiPointerPhase::Canceled;
    }
    return UiPointerPhase::Canceled;
}
} // namespace

UiInputFrame UiInputFromInputModule(const InputModule& input) {
    UiInputFrame f;
    for (const Touch& t : input.Touches())
        f.touches.push_back({t.fingerId, t.position, t.deltaPosition, PhaseOf(t.phase)});
    f.hasMouse = true;
    f.mousePosition = input.MousePosition();
    // The finger the input module makes from the mouse sits exactly on the mouse; that press is
    // handled as the finger only. Scripted mouse clicks have no such finger and go through.
    bool mouseIsFinger = false;
    if (input.EmulatingTouch())
        for (const Touch& t : input.Touches())
            if (t.fingerId == 0 && t.position == f.mousePosition) mouseIsFinger = true;
    if (!mouseIsFinger) {
        f.mouseDown = input.GetMouseButtonDown(0);
        f.mouseHeld = input.GetMouseButton(0);
        f.mouseUp = input.GetMouseButtonUp(0);
    }
    static constexpr std::pair<KeyCode, UiKey> kKeys[] = {{KeyCode::Backspace, UiKey::Backspace},
                                                          {KeyCode::Return, UiKey::Return},
                                                          {KeyCode::Escape, UiKey::Escape},
                                                          {KeyCode::Delete, UiKey::Delete}};
    for (auto [code, key] : kKeys)
        if (input.GetKeyDown(code)) f.keysPressed.push_back(key);
    f.typedText = input.InputString();
    return f;
}

} // namespace bramble
