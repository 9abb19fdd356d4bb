#include "multiplayer/ReconnectNotice.h"
#include "engine/net/NetModule.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkManager.h"

namespace bramble {

void ReconnectNotice::OnFrame() {
    GameObject* notice = Notice.Get();
    if (!notice) return;
    // The module knows the active manager: a scene walk every frame cost a populated plot most
    // of its frame.
    auto* net = device().GetModule<NetModule>();
    NetworkManager* manager = net ? net->Manager() : nullptr;
    bool reconnecting = manager && manager->IsListening() && manager->Reconnecting();
    if (notice->ActiveSelf() != reconnecting) notice->SetActive(reconnecting);
}

bool ReconnectNotice::Showing() const {
    const GameObject* notice = Notice.Get();
    return notice && notice->ActiveSelf();
}

} // namespace bramble
