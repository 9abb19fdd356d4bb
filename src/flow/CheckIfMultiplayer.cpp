#include "flow/CheckIfMultiplayer.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "flow/LoadingScreenScript.h"
#include "player/FetchCorrectPlayer.h"

namespace bramble {

bool CheckIfMultiplayer::GameIsMultiplayer(Device& device) {
    if (device.GetInstance<FetchCorrectPlayer>()) return FetchCorrectPlayer::IsMultiplayerGame(device);
    if (auto* ls = device.GetInstance<LoadingScreenScript>()) return ls->ismultiplayer;
    return false;
}

void CheckIfMultiplayer::OnFirstFrame() {
    if (GameIsMultiplayer(device())) return;
    if (auto* no = GetComponent<NetworkObject>()) gameObject().RemoveComponent(no);
    if (Hastransform)
        if (auto* nt = GetComponent<NetworkTransform>()) gameObject().RemoveComponent(nt);
}

} // namespace bramble
