#pragma once
#include "engine/core/Object.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/Replicated.h"
#include "engine/net/ServerRpc.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "multiplayer/ChatManager.h"
#include <memory>
#include <vector>

namespace bramble {

// The role of a networked player (0 host, 1 visitor): its look and its chat name.
class RoleVisualScript : public NetworkedComponent {
public:
    static constexpr int kNoRole = 10000;

    Replicated<int> Role{this, "Role", kNoRole};
    std::vector<std::shared_ptr<Material>> RoleMaterials;
    Ref<MeshRenderer> playerrenderer;
    Ref<ChatManager> chatmanager;
    // One badge per role, shown with its shirt so the roles differ by more than a colour.
    std::vector<Ref<GameObject>> RoleBadges;
    BRAMBLE_FIELDS(RoleVisualScript, Role, RoleMaterials, playerrenderer, chatmanager)

    void OnCreate() override;
    void OnNetworkSpawn() override;
    void OnNetworkDespawn() override;

    void SetRoleServerRpc(int32_t RoleID, ServerRpcParams params);
    ServerRpc<&RoleVisualScript::SetRoleServerRpc> setRoleServerRpc{this, 18764637u, RpcOwnership::OwnerOnly};

    void SetVisitorMaterial(int previousValue, int newValue);

private:
    Replicated<int>::ListenerId listener_ = 0;
};

} // namespace bramble

BRAMBLE_NETWORKED(RoleVisualScript)
