#pragma once
#include "engine/ui/Selectable.h"

namespace bramble {

// Runs its onClick operations once per completed tap: the press must start and end on it.
class Button : public Selectable {
public:
    UiEvent<> onClick;
    BRAMBLE_FIELDS(Button, interactable)

    void HandleClick() override {
        if (interactable && IsActiveAndEnabled()) onClick.Invoke();
    }
};

} // namespace bramble
