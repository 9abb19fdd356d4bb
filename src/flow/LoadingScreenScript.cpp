#include "flow/LoadingScreenScript.h"
#include "engine/core/Device.h"
#include "player/FetchCorrectPlayer.h"
#include "player/PlayerHandler.h"

namespace bramble {

LoadingScreenScript* LoadingScreenScript::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<LoadingScreenScript>() : nullptr;
}

void LoadingScreenScript::OnCreate() {
    if (!device().GetInstance<LoadingScreenScript>()) device().SetInstance<LoadingScreenScript>(this);
    GameObject* canvas = LoadingScreenCanvas ? LoadingScreenCanvas.Get() : &gameObject();
    device().DontDestroyOnLoad(canvas);
}

void LoadingScreenScript::EndLoading() {
    IsDone = true;
    if (PlayerHandler* player = PlayerHandler::Instance()) {
        FetchCorrectPlayer* fetcher = FetchCorrectPlayer::Instance();
        if (fetcher && fetcher->PlayerSpawnpoint)
            player->transform().SetPosition(fetcher->PlayerSpawnpoint->transform().Position());
        if (player->CameraCanvasGameobject) player->CameraCanvasGameobject->SetActive(true);
    }
    device().Destroy(LoadingScreenCanvas ? LoadingScreenCanvas.Get() : &gameObject());
}

} // namespace bramble
