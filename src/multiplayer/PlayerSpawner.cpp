/*
 * Creates player objects for connected clients, on the host only. OnNetworkSpawn serves the
 * clients already there and then subscribes for later ones; both paths meet in SpawnPlayer, which
 * asks FreePlace for a position, instantiates the prefab and hands the body to the client. The
 * subscription is held as manager_ and connectToken_ until OnDestroy removes it.
 */
#include "multiplayer/PlayerSpawner.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include <limits>

namespace bramble {

void PlayerSpawner::OnNetworkSpawn() {
    NetworkManager* manager = GetNetworkManager();
    if (!manager || !IsHost()) return;
    device().GetLog().Info("[SPAWNER] Checking for already connected clients...");
    // These clients connected before the subscription below, so no event would come for them.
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
    // Keeps a client that is met both in the first loop and through the event from getting a
    // second body.
    if (client->PlayerObject) {
        device().GetLog().Warning(Str("[WARNING] Client ", clientId, " already has a player!"));
        return;
    }
    device().GetLog().Info(Str("[SPAWN] Creating player for client: ", clientId));
    std::optional<Vector3> place = FreePlace();
    GameObject* player = place ? device().Instantiate(playerPrefab, *place, Quaternion::Identity())
                               : device().Instantiate(playerPrefab);
    if (!player) return;
    NetworkObject* no = player->GetComponent<NetworkObject>();
    if (!no) {
        device().GetLog().Error("[ERROR] the player template has no network object");
        device().Destroy(player);
        return;
    }
    no->SpawnAsPlayerObject(clientId, false);
}

// Returns the first place whose nearest player is at least kPlaceClearance away, else the one with
// the largest gap: with gaps of 1 and 3, both too small, the second wins, and on a tie the
// earlier. Without players the gap stays at the float maximum; without places the result is empty
// and SpawnPlayer instantiates the prefab without a position.
std::optional<Vector3> PlayerSpawner::FreePlace() const {
    NetworkManager* manager = manager_.Get() ? manager_.Get() : GetNetworkManager();
    std::vector<Vector3> standing;
    if (manager)
        for (const auto& [id, client] : manager->ConnectedClients())
            if (NetworkObject* body = client.PlayerObject.Get()) standing.push_back(body->transform().Position());
    std::optional<Vector3> best;
    float bestGap = -1;
    for (const Ref<GameObject>& ref : SpawnPlaces) {
        GameObject* place = ref.Get();
        if (!place) continue;
        Vector3 at = place->transform().Position();
        float gap = std::numeric_limits<float>::max();
        // Height is ignored: a player at (0, 5, 0) is 5 away from a place at (3, 0, 4).
        for (Vector3 p : standing)
            gap = std::min(gap, Vector3::Distance({p.x, 0, p.z}, {at.x, 0, at.z}));
        if (gap >= kPlaceClearance) return at;
        if (gap > bestGap) {
            bestGap = gap;
            best = at;
        }
    }
    return best;
}

} // namespace bramble
