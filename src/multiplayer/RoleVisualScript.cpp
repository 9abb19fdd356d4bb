/*
 * Gives a networked player its role and shows it as material, badge and chat name. On spawn the
 * owner requests role 0 or 1, the server checks the request against the owner's client id and
 * writes Role, and the change listener then dresses the player. Outside multiplayer no role is
 * requested.
 */
#include "multiplayer/RoleVisualScript.h"
#include "engine/core/Device.h"
#include "engine/render/MeshRenderer.h"
#include "flow/CheckIfMultiplayer.h"
#include "multiplayer/ChatManager.h"

namespace bramble {

void RoleVisualScript::OnCreate() {
    Role = kNoRole;
}

void RoleVisualScript::OnNetworkSpawn() {
    // Registered before the owner's request below, so the change that request causes is reported
    // here too.
    listener_ = Role.OnValueChanged(
        [this](const int& previous, const int& current) { SetVisitorMaterial(previous, current); });
    // A device that joins late receives roles already set, which are not reported as changes.
    if (Role.Value() != kNoRole) SetVisitorMaterial(kNoRole, Role.Value());
    if (!IsOwner() || !CheckIfMultiplayer::GameIsMultiplayer(device())) return;
    if (IsHost()) {
        setRoleServerRpc(0);
    } else {
        if (ChatManager* chat = chatmanager.Get()) chat->SendServerMessage();
        setRoleServerRpc(1);
    }
}

void RoleVisualScript::OnNetworkDespawn() {
    if (listener_) Role.RemoveOnValueChanged(listener_);
    // Zero stands for no listener, so a second despawn removes nothing.
    listener_ = 0;
}

void RoleVisualScript::SetRoleServerRpc(int32_t RoleID, ServerRpcParams params) {
    // Only the host's own player is the host; a visitor may not dress as it.
    int expected = OwnerClientId() == 0 ? 0 : 1;
    // For the player of client 3 the expected role is 1, so a request for 0 is refused and Role
    // stays as it was.
    if (RoleID != expected) {
        device().GetLog().Warning(
            Str("role ", RoleID, " refused for the player of client ", params.SenderClientId));
        return;
    }
    // The first accepted role is final; later requests are ignored without a log entry.
    if (Role.Value() != kNoRole) return;
    Role = RoleID;
    device().GetLog().Info(Str("New Role is ", RoleID));
}

void RoleVisualScript::SetVisitorMaterial(int, int newValue) {
    MeshRenderer* renderer = playerrenderer.Get();
    if (renderer && newValue >= 0 && size_t(newValue) < RoleMaterials.size() &&
        RoleMaterials[size_t(newValue)])
        renderer->SetMaterial(RoleMaterials[size_t(newValue)]);
    // With newValue 1 only the badge at index 1 is active, and a value beyond the list switches
    // every badge off.
    for (size_t i = 0; i < RoleBadges.size(); ++i)
        if (GameObject* badge = RoleBadges[i].Get()) badge->SetActive(int(i) == newValue);
    ChatManager* chat = chatmanager.Get();
    if (!chat) return;
    if (newValue == 0)
        chat->playerName = "HOST";
    else if (newValue == 1)
        chat->playerName = "VISITOR";
}

} // namespace bramble
