#pragma once
#include "engine/core/Template.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include <cstdint>

namespace bramble {

// On the host, gives every connected client (the host itself included) its player object.
class PlayerSpawner : public NetworkedComponent {
public:
    TemplateRef playerPrefab;
    BRAMBLE_FIELDS(PlayerSpawner, playerPrefab)

    void OnNetworkSpawn() override;
    void OnDestroy() override;

    void SpawnPlayer(uint64_t clientId);

private:
    Ref<NetworkManager> manager_;
    int connectToken_ = -1;
};

} // namespace bramble

BRAMBLE_NETWORKED(PlayerSpawner)
