#include "multiplayer/PlayerSpawner.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"

namespace bramble {

void PlayerSpawner::OnNetworkSpawn() {
    NetworkManager* manager = GetNetworkManager();
    if (!manager || !IsHost()) return;
    device().GetLog().Info("[SPAWNER] Checking for already connected clients...");
    for (uint64_t id : manager->ConnectedClientsIds())
        SpawnPlayer(id);
    manager_ = manager;
    Ref<PlayerSpawner> self(this);
    connectToken_ = manager->OnClientConnected.Add([self](uint64_t id) {
        if (PlayerSpawner* s = self.Get()) s->SpawnPlayer(id);
    });
}

void PlayerSpawner::OnDestroy() {
    if (NetworkManager* m = manager_.Get(); m && connectToken_ >= 0)
        m->OnClientConnected.Remove(connectToken_);
    connectToken_ = -1;
}

void PlayerSpawner::SpawnPlayer(uint64_t clientId) {
    NetworkManager* manager = manager_.Get() ? manager_.Get() : GetNetworkManager();
    if (!manager) return;
    const NetworkClient* client = manager->FindClient(clientId);
    if (!client) {
        device().GetLog().Error(Str("[ERROR] No ConnectedClient found for ", clientId));
        return;
    }
    if (client->PlayerObject) {
        device().GetLog().Warning(Str("[WARNING] Client ", clientId, " already has a player!"));
        return;
    }
    device().GetLog().Info(Str("[SPAWN] Creating player for client: ", clientId));
    GameObject* player = device().Instantiate(playerPrefab);
    if (!player) return;
    NetworkObject* no = player->GetComponent<NetworkObject>();
    if (!no) {
        device().GetLog().Error("[ERROR] the player template has no network object");
        device().Destroy(player);
        return;
    }
    no->SpawnAsPlayerObject(clientId, false);
}

} // namespace bramble
