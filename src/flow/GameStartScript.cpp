/*
 * Drives the start of the game: StartGame asks the plot save to load, its completion callback
 * starts FinalizeGameLoad, and that starts SaveLoop. Autosaving therefore cannot begin before a
 * load has been reported complete. Without a plot save component the chain stops at an error.
 */
#include "flow/GameStartScript.h"
#include "engine/core/Device.h"
#include "flow/LoadingScreenScript.h"
#include "persistence/PlotSaveSystem.h"
#include "player/PlayerHandler.h"
#include "session/Session.h"

namespace bramble {

void GameStartScript::OnFirstFrame() {
    if (PlayerHandler* player = PlayerHandler::Instance(); player && player->AutoSaveText)
        player->AutoSaveText->SetEnabled(false);
    StartGame();
}

void GameStartScript::StartGame() {
    if (!plotsaving) {
        device().GetLog().Error("game start: no plot save component is set; the game cannot load");
        return;
    }
    // The callback may outlive this component, so it holds a Ref and checks it instead of using a
    // bare pointer.
    Ref<GameStartScript> self(this);
    // Set before LoadPlotData, so that a load finishing inside that call is still noticed.
    plotsaving->onLoadComplete = [self] {
        if (self) self->StartRoutine(self->FinalizeGameLoad());
    };
    // The world's owner rebuilds the plot under the loading camera; a visitor has nothing to rebuild.
    if (PlotLoadCamera && Session::Of(device()).OwnsTheWorld()) PlotLoadCamera->SetActive(true);
    plotsaving->LoadPlotData();
}

Routine GameStartScript::FinalizeGameLoad() {
    Ref<GameStartScript> self(this);
    co_await NextFrame();
    // The component may be gone after the frame's wait, and members must not be touched then.
    if (!self) co_return;
    if (PlotLoadCamera) PlotLoadCamera->SetActive(false);
    if (PlayerHandler* player = PlayerHandler::Instance()) {
        if (player->GameLoadingText) player->GameLoadingText->SetEnabled(false);
        if (player->SettingsButton) player->SettingsButton->SetActive(true);
    }
    GameDoneLoading = true;
    device().GetLog().Info("game loaded; autosaving every two minutes");
    if (LoadingScreenScript* screen = LoadingScreenScript::Instance()) screen->EndLoading();
    StartRoutine(SaveLoop());
}

Routine GameStartScript::SaveLoop() {
    // The notices add to the interval: 120 seconds here plus twice 1.5 puts about 123 seconds
    // between saves.
    co_await Wait(kAutosaveInterval);
    // The player may have changed (a visitor's player arrives late), so look it up at each step.
    if (PlayerHandler* player = PlayerHandler::Instance(); player && player->AutoSaveText) {
        player->AutoSaveText->SetEnabled(true);
        player->AutoSaveText->text = "Autosaving...";
    }
    co_await Wait(kNoticeSeconds);
    if (plotsaving) plotsaving->SavePlotData(false);
    if (PlayerHandler* player = PlayerHandler::Instance(); player && player->AutoSaveText)
        player->AutoSaveText->text = "Autosave Complete!";
    co_await Wait(kNoticeSeconds);
    if (PlayerHandler* player = PlayerHandler::Instance(); player && player->AutoSaveText)
        player->AutoSaveText->SetEnabled(false);
    // Each pass starts the next as a new routine and then ends.
    StartRoutine(SaveLoop());
}

} // namespace bramble
