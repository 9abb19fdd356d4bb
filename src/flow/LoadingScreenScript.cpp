/*
 * Runs the loading screen from the menu into the game. Creation registers the screen with the
 * device and keeps its canvas alive across scene loads; the first frame starts a routine that
 * animates the caption until IsDone is set. EndLoading sets that flag, then either plays the exit
 * animation or, for an inactive screen, finishes at once. DestroySelf is the last step: it places
 * the player, turns the player's own canvas on and destroys the loading canvas.
 */
#include "flow/LoadingScreenScript.h"
#include "engine/core/Device.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "player/PlayerHandler.h"
#include "presentation/EffectsHandler.h"

namespace bramble {

LoadingScreenScript* LoadingScreenScript::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<LoadingScreenScript>() : nullptr;
}

GameObject* LoadingScreenScript::Canvas() const {
    GameObject* canvas = LoadingScreenCanvas.Get();
    if (canvas) return canvas;
    // A screen made without its canvas (a test, a scripted start) carries its own root.
    const Transform* t = &transform();
    while (t->Parent())
        t = t->Parent();
    return &const_cast<GameObject&>(t->gameObject());
}

void LoadingScreenScript::OnCreate() {
    Device& d = device();
    if (FirstLoad) {
        FirstLoad = false;
        if (!d.GetInstance<LoadingScreenScript>()) d.SetInstance<LoadingScreenScript>(this);
        d.DontDestroyOnLoad(Canvas());
        // A screen with its own canvas waits switched off until it is shown; one without stays
        // active, which later decides the path EndLoading takes.
        if (LoadingScreenCanvas) gameObject().SetActive(false);
    }
    if (!d.GetInstance<LoadingScreenScript>()) d.SetInstance<LoadingScreenScript>(this);
    // Only the registered screen becomes the session's carrier, so a second one cannot replace the
    // multiplayer flag and join code already being carried.
    if (d.GetInstance<LoadingScreenScript>() == this) Session::Of(d).SetCarrier(*this, *this);
}

void LoadingScreenScript::OnDestroy() {
    device().ClearInstance<LoadingScreenScript>(this);
    Session::Of(device()).ClearCarrier(*this);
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
    EffectsHandler::ScaleUpAndAppear(&display->gameObject());
}

void LoadingScreenScript::SetLoadingText(const char* text) {
    if (Text* t = LoadingText.Get()) t->text = text;
}

Routine LoadingScreenScript::LoadingTextLoop() {
    static const char* const kFrames[] = {"LOADING", "LOADING.", "LOADING..", "LOADING..."};
    for (;;) {
        for (const char* frame : kFrames) {
            // IsDone is tested after each half-second wait and before the next write, so a
            // finished screen's "DONE!" is not overwritten by a late frame.
            if (IsDone) co_return;
            SetLoadingText(frame);
            co_await Wait(0.5);
        }
    }
}

void LoadingScreenScript::EndLoading() {
    IsDone = true;
    if (gameObject().ActiveInHierarchy()) {
        StartRoutine(EndLoadingScreen());
        return;
    }
    // Never shown (a game started without the menu): end at once, without the exit.
    SetLoadingText("DONE!");
    PlayerHandler* player = PlayerHandler::Instance();
    if (ismultiplayer && !ServerCode.empty() && player) player->MultiplayerCode = ServerCode;
    DestroySelf();
}

void LoadingScreenScript::PutPlayerAtSpawnPoint() {
    if (PlayerHandler* player = PlayerHandler::Instance()) player->transform().SetPosition(player->SpawnPosition());
}

Routine LoadingScreenScript::EndLoadingScreen() {
    SetLoadingText("DONE!");
    PlayerHandler* player = PlayerHandler::Instance();
    if (ismultiplayer && !ServerCode.empty() && player) player->MultiplayerCode = ServerCode;
    if (Text* t = LoadingText.Get()) {
        t->color = Color{0, 1, 0, 1};
        t->gameObject().transform().SetLocalScale(t->gameObject().transform().LocalScale() * 1.5f);
    }
    co_await Wait(0.5);
    // Out of a vehicle and with an empty hand, as any trip back to the spawn point.
    if (PlayerHandler* local = PlayerHandler::Instance()) local->Drown();
    // The callbacks run later and may outlive this screen, so they hold a Ref and do nothing once
    // it is gone.
    Ref<LoadingScreenScript> self(this);
    for (auto& part : AllObjects)
        EffectsHandler::ScaleDownAndDisappearSlow(part.Get(), [self] {
            if (LoadingScreenScript* s = self.Get()) s->DestroySelf();
        });
    StartRoutine(EffectsHandler::FadeOutImage(Background.Get()));
}

void LoadingScreenScript::DestroySelf() {
    PutPlayerAtSpawnPoint();
    if (PlayerHandler* player = PlayerHandler::Instance())
        if (GameObject* screen = player->CameraCanvasGameobject.Get()) screen->SetActive(true);
    // Several parts can call back here, so a canvas already on its way out is not destroyed twice.
    if (GameObject* canvas = Canvas(); !canvas->IsBeingDestroyed()) device().Destroy(canvas);
}

} // namespace bramble
