/*
 * Makes a golden item look golden on each device. The flag is replicated but the look is built
 * locally: the spawn on the host, the first frame and CheckForGold all end in TurnGold, directly
 * or through a client call.
 */
#include "farming/GoldenFruitHandler.h"
#include "engine/core/Device.h"
#include "engine/render/Outline.h"
#include "engine/render/RenderModule.h"
#include "farming/ItemHand.h"
#include "session/Session.h"

namespace bramble {

void GoldenFruitHandler::OnNetworkSpawn() {
    if (IsGold && Session::Of(device()).IsMultiplayer() && IsHost()) turnGoldClientRpc();
}

void GoldenFruitHandler::OnFirstFrame() {
    if (IsGold) TurnGold();
}

void GoldenFruitHandler::CheckForGold() {
    if (!IsGold) return;
    if (Session::Of(device()).IsMultiplayer() && IsSpawned())
        turnGoldClientRpc();
    else
        TurnGold();
}

void GoldenFruitHandler::TurnGoldClientRpc() {
    TurnGold();
}

void GoldenFruitHandler::TurnGold() {
    // The local player's set has priority. Without a hand, or when its set holds no fruit
    // material, the render module's GoldFruit material is used.
    std::shared_ptr<Material> gold;
    Color rim{1.0f, 0.84f, 0.2f, 1.0f};
    if (ItemHand* hand = ItemHand::Local(device())) {
        ItemHand::GoldLooks looks = hand->Gold();
        gold = looks.fruit;
        rim = looks.rim;
    }
    if (!gold)
        if (auto* render = device().GetModule<RenderModule>()) gold = render->Materials().Get("GoldFruit");
    if (GoldSurface && gold) GoldSurface->SetMaterial(gold);
    looksGolden_ = true;
    // TurnGold can run more than once for the same item, from the first frame and again from a
    // client call. An outline already present ends it here, so a second one is not stacked on.
    if (GetComponent<Outline>()) return;
    auto* outline = gameObject().AddComponent<Outline>();
    outline->width = kOutlineWidth;
    outline->color = rim;
    outline->mode = OutlineMode::VisibleOnly;
}

} // namespace bramble
