/*
 * Removes the network object, and the network transform if Hastransform is set, unless the game is
 * multiplayer. A decided session settles that; before then the carried flag counts, and without
 * one it is single player.
 */
#include "flow/CheckIfMultiplayer.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "session/Session.h"

namespace bramble {

bool CheckIfMultiplayer::GameIsMultiplayer(Device& device) {
    Session& session = Session::Of(device);
    if (session.Decided()) return session.IsMultiplayer();
    return session.CarriedMultiplayer().value_or(false);
}

void CheckIfMultiplayer::OnFirstFrame() {
    if (GameIsMultiplayer(device())) return;
    if (auto* no = GetComponent<NetworkObject>()) gameObject().RemoveComponent(no);
    if (Hastransform)
        if (auto* nt = GetComponent<NetworkTransform>()) gameObject().RemoveComponent(nt);
}

} // namespace bramble
