#include "world/GarageDoorScript.h"

namespace bramble {

void GarageDoorScript::OnFirstFrame() {
    listener_ = IsGarageDoorOpen.OnValueChanged([this](bool previous, bool current) { UpdateGarageDoor(previous, current); });
    // A door loaded open shows open at once.
    ShowState();
}

void GarageDoorScript::OnDestroy() {
    if (listener_) IsGarageDoorOpen.RemoveOnValueChanged(listener_);
}

void GarageDoorScript::InterractWithGarageDoor() {
    // Only the device that decides shared state flips it; a visitor goes through the host.
    if (!HasAuthority()) return;
    IsGarageDoorOpen = !IsGarageDoorOpen.Value();
    ShowState();
}

void GarageDoorScript::InterractWithGarageDoorServerRpc() {
    InterractWithGarageDoor();
}

void GarageDoorScript::UpdateGarageDoor(bool, bool) {
    ShowState();
}

void GarageDoorScript::ShowState() {
    if (GarageDoorAnimator) GarageDoorAnimator->SetBool(kStateParameter, IsGarageDoorOpen.Value());
}

} // namespace bramble
