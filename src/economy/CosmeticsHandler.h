#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include <string>
#include <vector>

namespace bramble {

class PlayerHat;

// The hats menu: which hats this device's player has found (limited hats counted apart) and the
// one they wear. Found hats are kept in the preferences; which hat is worn is not.
class CosmeticsHandler : public Component {
public:
    int EquippedHat = 0;
    int OwnedLimitedHats = 0;
    int TotalHats = 0;
    int TotalOwnedHats = 0;
    Ref<Text> FoundHatsText;
    std::vector<std::string> HatNames;
    std::vector<bool> HatsOwned;
    std::vector<Ref<GameObject>> PlayerHatModels;
    std::vector<Ref<GameObject>> HatSlots;
    std::vector<bool> IsLimited;
    Ref<GameObject> CosmeticMenu;
    BRAMBLE_FIELDS(CosmeticsHandler, EquippedHat, OwnedLimitedHats, TotalHats, TotalOwnedHats, FoundHatsText,
                   HatNames, HatsOwned, PlayerHatModels, HatSlots, IsLimited, CosmeticMenu)

    static std::string FoundKey(int hat) { return "FoundHat" + std::to_string(hat); }

    void OnCreate() override;
    void OnDestroy() override;
    void OnFirstFrame() override;
    void ShowOwnedHats();
    void OpenCosmeticMenu();
    void CloseCosmeticMenu();
    void EquipHat(int ID);
    // A hat picked up in the world: owned from now on, on this device.
    void FindHat(int ID);
    bool Owns(int ID) const;

    static CosmeticsHandler* Instance();

private:
    PlayerHat* LocalHat();
    void ReadFoundHats();
    void MarkSlots();
};

} // namespace bramble
