#pragma once
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include "engine/net/Replicated.h"
#include "engine/net/ServerRpc.h"
#include <vector>

namespace bramble {

// The hat a player wears, on every device's copy of that player: the owner picks it, the host
// shares it. Index 0 is no hat.
class PlayerHat : public NetworkedComponent {
public:
    std::vector<Ref<GameObject>> HatModels; // one per hat; an entry may be empty
    Replicated<int> WornHat{this, "WornHat", 0};
    BRAMBLE_FIELDS(PlayerHat, HatModels, WornHat)

    void OnFirstFrame() override;
    void OnDestroy() override;

    // Puts the hat on this player: directly alone, through the host in a network game.
    void Wear(int hat);
    void WearHatServerRpc(int32_t hat);
    ServerRpc<&PlayerHat::WearHatServerRpc> wearHatServerRpc{this, 0x4a7b0c01u, RpcOwnership::OwnerOnly};

private:
    void Show();
    bool Valid(int hat) const { return hat >= 0 && size_t(hat) < HatModels.size(); }
    Replicated<int>::ListenerId listener_ = 0;
};

} // namespace bramble

BRAMBLE_NETWORKED(PlayerHat)
