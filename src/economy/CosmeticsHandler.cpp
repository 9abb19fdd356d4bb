/*
 * Keeps the list of found hats, draws the hats menu from it and puts the chosen hat on the player.
 * A hat's ID is its index in the names, ownership flags, slots, limited flags and models, and ID 0
 * counts as owned without being found. Stored finds are read on the first frame; a later find sets
 * its flag, is stored and redraws the menu, while equipping a hat only re-marks the slots.
 */
#include "economy/CosmeticsHandler.h"
#include "economy/PlayerHat.h"
#include "engine/core/Device.h"
#include "engine/ui/Button.h"
#include "player/PlayerHandler.h"

namespace bramble {

CosmeticsHandler* CosmeticsHandler::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<CosmeticsHandler>() : nullptr;
}

void CosmeticsHandler::OnCreate() {
    device().SetInstance<CosmeticsHandler>(this);
}

void CosmeticsHandler::OnDestroy() {
    device().ClearInstance<CosmeticsHandler>(this);
}

void CosmeticsHandler::OnFirstFrame() {
    ReadFoundHats();
    ShowOwnedHats();
}

// Flags are only ever raised here, so ones already set in HatsOwned survive. The loop starts at 1
// because Owns() accepts hat 0 without a stored key.
void CosmeticsHandler::ReadFoundHats() {
    if (HatsOwned.size() < HatNames.size()) HatsOwned.resize(HatNames.size(), false);
    for (size_t i = 1; i < HatNames.size(); ++i)
        if (device().Prefs().GetInt(FoundKey(int(i))) == 1) HatsOwned[i] = true;
}

bool CosmeticsHandler::Owns(int ID) const {
    if (ID == 0) return true;
    return ID > 0 && size_t(ID) < HatsOwned.size() && HatsOwned[size_t(ID)];
}

// With hat 0, one ordinary and one limited hat owned and TotalHats at 10, the line reads "FOUND:
// 1/10 + 1 LIMITED": hat 0 is left out of both counts.
void CosmeticsHandler::ShowOwnedHats() {
    // Counted afresh each time, so a hat found during play is not counted twice.
    OwnedLimitedHats = 0;
    TotalOwnedHats = 0;
    for (size_t i = 0; i < HatNames.size(); ++i) {
        bool owned = i < HatsOwned.size() && HatsOwned[i];
        bool limited = i < IsLimited.size() && IsLimited[i];
        GameObject* slot = i < HatSlots.size() ? HatSlots[i].Get() : nullptr;
        if (owned) {
            if (slot) slot->SetActive(true);
            if (i != 0) (limited ? OwnedLimitedHats : TotalOwnedHats) += 1;
        } else if (i != 0 && limited && slot) {
            // A limited hat that is not owned disappears from the menu altogether, instead of
            // staying as a locked slot.
            slot->SetActive(false);
        }
    }
    if (FoundHatsText) {
        std::string line = Str("FOUND: ", TotalOwnedHats, "/", TotalHats);
        if (OwnedLimitedHats > 0) line += Str(" + ", OwnedLimitedHats, " LIMITED");
        FoundHatsText->text = line;
    }
    MarkSlots();
}

// An ordinary hat not found yet keeps its slot, locked: its button does nothing.
void CosmeticsHandler::MarkSlots() {
    for (size_t i = 0; i < HatSlots.size(); ++i) {
        GameObject* slot = HatSlots[i].Get();
        if (!slot) continue;
        bool owned = Owns(int(i));
        if (auto* button = slot->GetComponent<Button>()) button->interactable = owned;
        if (Transform* lock = slot->transform().Find("Locked")) lock->gameObject().SetActive(!owned);
        if (Transform* worn = slot->transform().Find("Worn")) worn->gameObject().SetActive(int(i) == EquippedHat);
    }
}

void CosmeticsHandler::OpenCosmeticMenu() {
    if (CosmeticMenu) CosmeticMenu->SetActive(true);
    device().GetTime().timeScale = 0;
}

void CosmeticsHandler::CloseCosmeticMenu() {
    if (CosmeticMenu) CosmeticMenu->SetActive(false);
    device().GetTime().timeScale = 1;
}

// Fills PlayerHatModels from the player the first time it is found empty, so EquipHat must call
// this before it touches the models. Returns null while there is no local player.
PlayerHat* CosmeticsHandler::LocalHat() {
    PlayerHandler* player = PlayerHandler::Instance();
    PlayerHat* hat = player ? player->GetComponent<PlayerHat>() : nullptr;
    if (hat && PlayerHatModels.empty()) PlayerHatModels = hat->HatModels;
    return hat;
}

void CosmeticsHandler::EquipHat(int ID) {
    if (ID < 0 || size_t(ID) >= HatNames.size()) return;
    // A hat is worn only once it was found.
    if (!Owns(ID)) return;
    PlayerHat* hat = LocalHat();
    // The old model goes off before the new one comes on, so equipping the hat already worn leaves
    // it visible.
    if (size_t(EquippedHat) < PlayerHatModels.size() && PlayerHatModels[size_t(EquippedHat)])
        PlayerHatModels[size_t(EquippedHat)]->SetActive(false);
    EquippedHat = ID;
    if (size_t(ID) < PlayerHatModels.size() && PlayerHatModels[size_t(ID)])
        PlayerHatModels[size_t(ID)]->SetActive(true);
    // Every device's copy of this player wears it too.
    if (hat) hat->Wear(ID);
    MarkSlots();
}

void CosmeticsHandler::FindHat(int ID) {
    if (ID <= 0 || size_t(ID) >= HatNames.size() || Owns(ID)) return;
    if (HatsOwned.size() < HatNames.size()) HatsOwned.resize(HatNames.size(), false);
    HatsOwned[size_t(ID)] = true;
    Preferences& prefs = device().Prefs();
    prefs.SetInt(FoundKey(ID), 1);
    // A failed flush is only logged; the hat stays owned in memory and the menu still shows it.
    if (!prefs.Flush()) device().GetLog().Warning("cosmetics: the found hat could not be stored yet");
    ShowOwnedHats();
}

} // namespace bramble
