#pragma once
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace bramble {

// An on/off switch. A tap flips it; `graphic` (the check mark) is shown while it is on.
class Toggle : public Selectable {
public:
    bool isOn = false;
    Ref<Graphic> graphic;
    UiEvent<bool> onValueChanged;
    BRAMBLE_FIELDS(Toggle, interactable, isOn)

    void SetIsOn(bool on) {
        if (on == isOn) return;
        isOn = on;
        ShowState();
        onValueChanged.Invoke(isOn);
    }
    void SetIsOnWithoutNotify(bool on) {
        isOn = on;
        ShowState();
    }
    void HandleClick() override {
        if (interactable && IsActiveAndEnabled()) SetIsOn(!isOn);
    }
    void OnFirstFrame() override { ShowState(); }
    void OnLateTick() override { ShowState(); }

private:
    void ShowState() {
        if (Graphic* g = graphic.Get()) g->SetEnabled(isOn);
    }
};

} // namespace bramble
