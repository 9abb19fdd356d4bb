#include "farming/GoldenFruitHandler.h"
#include "engine/core/Device.h"
#include "engine/render/Outline.h"
#include "engine/render/RenderModule.h"
#include "player/FetchCorrectPlayer.h"
#include "player/PlayerHandler.h"

namespace bramble {

void GoldenFruitHandler::OnNetworkSpawn() {
    if (IsGold && FetchCorrectPlayer::IsMultiplayerGame(device()) && IsHost()) turnGoldClientRpc();
}

void GoldenFruitHandler::OnFirstFrame() {
    if (IsGold) TurnGold();
}

void GoldenFruitHandler::CheckForGold() {
    if (!IsGold) return;
    if (FetchCorrectPlayer::IsMultiplayerGame(device()) && IsSpawned())
        turnGoldClientRpc();
    else
        TurnGold();
}

void GoldenFruitHandler::TurnGoldClientRpc() {
    TurnGold();
}

void GoldenFruitHandler::TurnGold() {
    std::shared_ptr<Material> gold;
    Color rim{1.0f, 0.84f, 0.2f, 1.0f};
    if (PlayerHandler* player = PlayerHandler::Instance()) {
        gold = player->GoldFruitMaterial;
        rim = player->GoldFruitOutlineColor;
    }
    if (!gold)
        if (auto* render = device().GetModule<RenderModule>()) gold = render->Materials().Get("GoldFruit");
    if (GoldSurface && gold) GoldSurface->SetMaterial(gold);
    looksGolden_ = true;
    if (GetComponent<Outline>()) return;
    auto* outline = gameObject().AddComponent<Outline>();
    outline->width = kOutlineWidth;
    outline->color = rim;
    outline->mode = OutlineMode::VisibleOnly;
}

} // namespace bramble
