/*
 * Presents a pedestal's offer to the local player and keeps its price current. FillPanel links the
 * panel to the pedestal, writes the texts from OfferOf and colours the price through RecheckPrice.
 * After that OnFrame drives everything: it hides or places the panel by ShowRule and, while the
 * panel is shown in range, lets AdjustPassPrices change the pedestal's own ItemCost, which is the
 * amount BuyItem later charges.
 */
#include "economy/StorePedestalProximityDetector.h"
#include "economy/PurchasePopupScript.h"
#include "economy/StorePedestalScript.h"
#include "engine/core/Device.h"
#include "engine/ui/Image.h"
#include "farming/ItemsHandler.h"
#include "farming/StructureLabels.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "player/ScreenActionTargets.h"

namespace bramble {

namespace {
// Gate, ferry and floor offers have no item to take a rarity from, so their colours come from this
// fixed index.
constexpr int kActionRarity = 7;

bool Building(Device& d) {
    auto* build = d.GetInstance<BuildModeTarget>();
    return build && build->IsBuilding();
}

// Falls back to the number, such as "Structure 12", when there is no label source or it returns an
// empty name.
std::string StructureNameOf(Device& d, int id) {
    if (auto* labels = d.GetInstance<StructureLabels>()) {
        std::string name = labels->StructureDisplayName(id);
        if (!name.empty()) return name;
    }
    return "Structure " + std::to_string(id);
}
} // namespace

StorePedestalProximityDetector::Offer StorePedestalProximityDetector::OfferOf(const StorePedestalScript& p) {
    ItemsHandler* items = ItemsHandler::Instance();
    // These lookups give neutral values when no ItemsHandler exists, so an offer can still be
    // built without one.
    auto name = [&](int id) { return items && items->IsItem(id) ? items->ItemNames[size_t(id)] : std::string(); };
    auto rarityOf = [&](int id) { return items ? items->RarityOf(id) : 0; };
    auto main = [&](int rarity) { return items ? items->RarityMain(rarity) : Color::White(); };
    auto second = [&](int rarity) { return items ? items->RaritySecondary(rarity) : Color{0.2f, 0.2f, 0.2f, 1}; };
    auto rarityName = [&](int rarity) { return items ? items->RarityName(rarity) : std::string(); };
    // Actions other than an item purchase return here, before ItemID is looked at.
    switch (p.Action) {
    case StorePedestalScript::kGate:
        return {"Open Gate", "(5 minutes)", main(kActionRarity), second(kActionRarity)};
    case StorePedestalScript::kFerry:
        return {"Ride Ferry", "(free ride back)", main(kActionRarity), second(kActionRarity)};
    case StorePedestalScript::kFloor:
        return {" Buy New Floor", " ", main(kActionRarity), second(kActionRarity)};
    default: break;
    }
    // The title comes from the structure inside, but the rarity and colours are those of the boxed
    // item itself.
    if (p.ItemID == ItemsHandler::kBoxedStructure) {
        int r = rarityOf(ItemsHandler::kBoxedStructure);
        return {StructureNameOf(p.device(), p.StructureID), rarityName(r), main(r), second(r)};
    }
    // For seeds, StructureID is used as an item id: it gives the title and the subtitle's colour,
    // while the background follows the seed packet's rarity.
    if (p.ItemID == ItemsHandler::kSeedPacket)
        return {name(p.StructureID) + " Seeds", "[SEED]", main(rarityOf(p.StructureID)),
                second(rarityOf(ItemsHandler::kSeedPacket))};
    int r = rarityOf(p.ItemID);
    return {name(p.ItemID), rarityName(r), main(r), second(r)};
}

void StorePedestalProximityDetector::Entered() {
    PlayerInRange = true;
    isHidden = false;
}

void StorePedestalProximityDetector::Cleared() {
    PlayerInRange = false;
    popup = nullptr;
    if (GlowObject) GlowObject->SetActive(false);
}

void StorePedestalProximityDetector::FillPanel(GameObject& panel) {
    popup = panel.GetComponent<PurchasePopupScript>();
    if (!popup || !associatedPedestal) return;
    popup->pedestalscript = associatedPedestal;
    Offer offer = OfferOf(*associatedPedestal);
    if (popup->ItemName) popup->ItemName->text = offer.title;
    if (popup->ItemRarity) {
        popup->ItemRarity->text = offer.subtitle;
        popup->ItemRarity->color = offer.subtitleColor;
    }
    if (popup->Background) TintPanel(*popup->Background, offer.background);
    RecheckPrice();
}

// Has to run again whenever the cost or the money changes, because the text and colour are only
// set here. Money equal to the cost counts as enough: 100 against a price of 100 is green.
void StorePedestalProximityDetector::RecheckPrice() {
    if (!popup || !popup->Price || !associatedPedestal) return;
    PlayerHandler* p = Player();
    int cost = associatedPedestal->ItemCost;
    popup->Price->text = StorePedestalScript::PriceText(cost);
    bool affordable = p && p->Money >= cost;
    popup->Price->color = affordable ? Color{0, 1, 0, 1} : Color{1, 0, 0, 1};
}

bool StorePedestalProximityDetector::ShowRule() const {
    PlayerHandler* p = Player();
    if (!p || !associatedPedestal) return false;
    bool building = Building(device());
    int held = HeldItem();
    int action = associatedPedestal->Action;
    // A held pass would fail the empty-hand rule below, so the matching gate or ferry is let
    // through first; driving and building still hide it.
    if (!building && !p->IsDriving) {
        if (action == StorePedestalScript::kGate && held == ItemsHandler::kGatePass) return true;
        if (action == StorePedestalScript::kFerry && held == ItemsHandler::kFerryPass) return true;
    }
    return !(p->IsDriving || held != PlayerHandler::kEmptyHand || building);
}

// Expects associatedPedestal to be set, which OnFrame checks before calling.
void StorePedestalProximityDetector::AdjustPassPrices() {
    StorePedestalScript& p = *associatedPedestal;
    int held = HeldItem();
    if (p.Action == StorePedestalScript::kGate) {
        bool pass = held == ItemsHandler::kGatePass;
        // Testing the current cost makes the switch happen once instead of on every frame. Taking
        // the gate pass in hand turns 50 into 0, and putting it away turns 0 back into 50.
        if (pass && p.ItemCost != 0) {
            p.ItemCost = 0;
            RecheckPrice();
        } else if (!pass && p.ItemCost == 0) {
            p.ItemCost = StorePedestalScript::kGatePassPrice;
            RecheckPrice();
        }
    } else if (p.Action == StorePedestalScript::kFerry) {
        bool pass = held == ItemsHandler::kFerryPass;
        if (pass && p.ItemCost != 0) {
            p.ItemCost = 0;
            RecheckPrice();
        } else if (!pass && p.ItemCost == 0) {
            // A zero price without a pass is right while the ferry is away, since BuyItem makes
            // the ride back free. Only state 0, or a pedestal without an animator, brings back the
            // 350.
            bool docked = !p.ActionAnimator || p.ActionAnimator->GetInteger("FerryState") == 0;
            p.ItemCost = docked ? StorePedestalScript::kFerryReturnPrice : 0;
            RecheckPrice();
        }
    }
}

void StorePedestalProximityDetector::OnFrame() {
    bool shown = instantiatedPanel && !isHidden;
    // Done before the early returns, so the glow also goes out when the panel is gone. It uses
    // isHidden as the previous frame left it, so it follows a change one frame later.
    if (GlowObject && GlowObject->ActiveSelf() != shown) GlowObject->SetActive(shown);
    if (!playerTransform || !instantiatedPanel || !associatedPedestal) return;
    if (!ShowRule()) {
        HidePanelPosition();
        isHidden = true;
        return;
    }
    // Out of range the leaving panel is already on its way out (trigger exit).
    if (!PlayerInRange) return;
    PlaceOverThing();
    isHidden = false;
    AdjustPassPrices();
}

void StorePedestalProximityDetector::OnTriggerExit(Collider& other) {
    if (!IsLocalBody(other)) return;
    // From here on OnFrame neither places the panel nor adjusts the pass prices.
    PlayerInRange = false;
    ProximityPrompt::OnTriggerExit(other);
}

} // namespace bramble
