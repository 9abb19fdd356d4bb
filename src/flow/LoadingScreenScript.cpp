#include "flow/LoadingScreenScript.h"
#include "engine/core/Device.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "flow/FlowEffects.h"
#include "flow/GameSceneLink.h"

namespace bramble {

LoadingScreenScript* LoadingScreenScript::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<LoadingScreenScript>() : nullptr;
}

void LoadingScreenScript::OnCreate() {
    Device& d = device();
    if (FirstLoad) {
        FirstLoad = false;
        if (!d.GetInstance<LoadingScreenScript>()) d.SetInstance<LoadingScreenScript>(this);
        if (GameObject* canvas = LoadingScreenCanvas.Get()) d.DontDestroyOnLoad(canvas);
        gameObject().SetActive(false);
    }
    if (!d.GetInstance<LoadingScreenScript>()) d.SetInstance<LoadingScreenScript>(this);
}

void LoadingScreenScript::OnDestroy() {
    device().ClearInstance<LoadingScreenScript>(this);
}

void LoadingScreenScript::OnFirstFrame() {
    if (GameObject* menu = MainMenuCanvas.Get()) menu->SetActive(false);
    RefreshTip();
    StartRoutine(LoadingTextLoop());
}

void LoadingScreenScript::RefreshTip() {
    Text* display = PlayerTipDisplay.Get();
    if (!display) return;
    display->gameObject().transform().SetLocalScale({0.06529779f, 0.15665172f, 0.48728475f});
    if (!PlayerTips.empty()) {
        int pick = device().GetRandom().Range(0, int(PlayerTips.size()));
        display->text = PlayerTips[size_t(pick)];
    }
    FlowEffects::ScaleUpAndAppear(&display->gameObject());
}

void LoadingScreenScript::SetLoadingText(const char* text) {
    if (Text* t = LoadingText.Get()) t->text = text;
}

Routine LoadingScreenScript::LoadingTextLoop() {
    static const char* const kFrames[] = {"LOADING", "LOADING.", "LOADING..", "LOADING..."};
    for (;;) {
        for (const char* frame : kFrames) {
            if (IsDone) co_return;
            SetLoadingText(frame);
            co_await Wait(0.5);
        }
    }
}

void LoadingScreenScript::EndLoading() {
    IsDone = true;
    StartRoutine(EndLoadingScreen());
}

Routine LoadingScreenScript::EndLoadingScreen() {
    SetLoadingText("DONE!");
    GameSceneLink* link = GameSceneLink::Of(device());
    if (ismultiplayer && !ServerCode.empty() && link) link->SetMultiplayerCode(ServerCode);
    if (Text* t = LoadingText.Get()) {
        t->color = Color{0, 1, 0, 1};
        t->gameObject().transform().SetLocalScale(t->gameObject().transform().LocalScale() * 1.5f);
    }
    co_await Wait(0.5);
    if (GameSceneLink* l = GameSceneLink::Of(device())) l->Drown();
    Ref<LoadingScreenScript> self(this);
    for (auto& part : AllObjects)
        FlowEffects::ScaleDownAndDisappearSlow(part.Get(), [self] {
            if (LoadingScreenScript* s = self.Get()) s->DestroySelf();
        });
    FlowEffects::FadeOutImage(Background.Get());
}

void LoadingScreenScript::DestroySelf() {
    if (GameSceneLink* link = GameSceneLink::Of(device())) {
        link->MovePlayerToSpawnPoint();
        link->ShowCameraCanvas();
    }
    if (GameObject* canvas = LoadingScreenCanvas.Get(); canvas && !canvas->IsBeingDestroyed())
        device().Destroy(canvas);
}

} // namespace bramble
