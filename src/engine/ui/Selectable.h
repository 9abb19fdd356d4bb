#pragma once
#include "engine/core/Component.h"
#include "engine/ui/UiEvent.h"
#include "engine/ui/UiInput.h"

namespace bramble {

// An element that takes presses: the canvas module sends it pointer down when a press starts on
// it (or on a child graphic without a handler of its own), pointer up when that press ends, and a
// click when the press also ends over it. On its own it is a press area: bind a move handle's
// start and stop to onPointerDown and onPointerUp.
class Selectable : public Component {
public:
    // Screen elements are written with the plot object that carries them.
    bool SavedWithPlot() const override { return true; }
    bool interactable = true;
    UiEvent<> onPointerDown;
    UiEvent<> onPointerUp;
    BRAMBLE_FIELDS(Selectable, interactable)

    virtual void HandlePointerDown(const UiPointer&) {
        if (interactable) onPointerDown.Invoke();
    }
    virtual void HandlePointerUp(const UiPointer&) {
        if (interactable) onPointerUp.Invoke();
    }
    virtual void HandleClick() {}
};

} // namespace bramble
