#pragma once
#include "engine/core/Template.h"
#include "engine/math/Vector3.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include <cstdint>
#include <optional>
#include <vector>

namespace bramble {

// On the host, gives every connected client (the host itself included) its player object, each on
// a place of the spawn point that no player stands on.
class PlayerSpawner : public NetworkedComponent {
public:
    TemplateRef playerPrefab;
    std::vector<Ref<GameObject>> SpawnPlaces; // the first is the spawn point itself
    BRAMBLE_FIELDS(PlayerSpawner, playerPrefab, SpawnPlaces)

    // A player closer than this (across the ground) to a place stands on it.
    static constexpr float kPlaceClearance = 1.0f;

    void OnNetworkSpawn() override;
    void OnDestroy() override;

    void SpawnPlayer(uint64_t clientId);
    // The first place nobody stands on; when all are taken, the one farthest from any player.
    // Nothing when there are no places.
    std::optional<Vector3> FreePlace() const;

private:
    Ref<NetworkManager> manager_;
    int connectToken_ = -1;
};

} // namespace bramble

BRAMBLE_NETWORKED(PlayerSpawner)
