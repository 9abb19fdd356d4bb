/*
 * Fills in the altar looks that are still unset, then switches the two in opposition.
 */
#include "world/MeteorAltars.h"
#include "engine/core/Device.h"

namespace bramble {

void MeteorAltars::OnFirstFrame() {
    GameObject* altar = device().Find(kAltarName);
    if (!altar) return;
    auto look = [&](const char* name) -> GameObject* {
        Transform* t = altar->transform().Find(name);
        return t ? &t->gameObject() : nullptr;
    };
    // A reference that is already set wins over the scene altar's child of that name.
    if (!CooldownAltar) CooldownAltar = look(kCooldownName);
    if (!NormalAltar) NormalAltar = look(kNormalName);
}

void MeteorAltars::ShowCooldown(bool cooling) {
    if (CooldownAltar) CooldownAltar->SetActive(cooling);
    if (NormalAltar) NormalAltar->SetActive(!cooling);
}

} // namespace bramble
