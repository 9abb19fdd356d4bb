#include "multiplayer/ReconnectNotice.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkManager.h"

namespace bramble {

void ReconnectNotice::OnFrame() {
    GameObject* notice = Notice.Get();
    if (!notice) return;
    bool reconnecting = false;
    for (auto* manager : device().FindObjectsOfType<NetworkManager>(true))
        reconnecting |= manager->IsListening() && manager->Reconnecting();
    if (notice->ActiveSelf() != reconnecting) notice->SetActive(reconnecting);
}

bool ReconnectNotice::Showing() const {
    const GameObject* notice = Notice.Get();
    return notice && notice->ActiveSelf();
}

} // namespace bramble
