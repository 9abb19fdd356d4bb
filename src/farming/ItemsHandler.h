#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "engine/ui/UiSprite.h"
#include <memory>
#include <string>
#include <vector>

namespace bramble {

class Device;

// The item catalogue: parallel tables indexed by item identifier (or fruit identifier where a
// table says so). Filled by the content code; only ItemValue is changed at run time (events).
class ItemsHandler : public Component {
public:
    static constexpr int kNoItem = 10000;
    static constexpr int kFirstFruit = 0;
    static constexpr int kTurnedInHand = 3;
    static constexpr int kBoxedStructure = 14;
    static constexpr int kLaserFruit = 15;
    static constexpr int kFloodRelic = 24;
    static constexpr int kValueRelic = 25;
    static constexpr int kPaintVial = 28;
    static constexpr int kSubmarineRemote = 29;
    static constexpr int kSpeedFruit = 30;
    static constexpr int kSeedPacket = 31;
    static constexpr int kKey = 33;
    static constexpr int kMeteorOffering = 34;
    static constexpr int kGatePass = 35;
    static constexpr int kFerryPass = 36;
    static constexpr int kEatableRarity = 5;
    static constexpr int kUsableRarity = 6;

    static ItemsHandler* Instance();

    std::vector<std::string> ItemNames;
    std::vector<std::shared_ptr<Material>> SeedPackMaterial;
    std::vector<UiSprite> ItemIcon;
    std::vector<int> ItemRarities;
    std::vector<int> ItemValue;
    std::vector<std::shared_ptr<Material>> ItemColor;
    std::vector<TemplateRef> ItemPrefabs;
    std::vector<TemplateRef> ItemModels;
    std::vector<float> GrowthTimeMinutes;
    std::vector<std::shared_ptr<Material>> FruitWoodColor;
    std::vector<std::shared_ptr<Material>> FruitLeafColor;
    std::vector<std::string> RarityNames;
    std::vector<Color> RarityMainColors;
    std::vector<Color> RaritySecondaryColors;
    BRAMBLE_FIELDS(ItemsHandler, ItemNames, ItemRarities, ItemValue, GrowthTimeMinutes, RarityNames)

    void OnCreate() override;
    void OnDestroy() override;

    // Whether id names a row of every per-item table.
    bool IsItem(int id) const;
    bool IsRarity(int rarity) const { return rarity >= 0 && size_t(rarity) < RarityNames.size(); }
    // Identifiers that arrive from a peer or a file pass through here before they index a table:
    // false (logged with where it came from) when the identifier is not in the catalogue.
    static bool Accept(Device& device, int id, const char* from);

    // The display name, "" for an unknown identifier.
    const std::string& NameOf(int id) const;
    int RarityOf(int id) const { return IsItem(id) ? ItemRarities[size_t(id)] : 0; }
    Color RarityMain(int rarity) const;
    Color RaritySecondary(int rarity) const;
    std::string RarityName(int rarity) const;
};

} // namespace bramble
