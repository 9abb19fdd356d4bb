/*
 * Keeps the tutorial's current step and presents it. The step methods all go through ShowStep,
 * which records the number, sets the text and points the guiding line. The device holds this one
 * object under three types, so callers can reach it through the TutorialSteps or NewPlotTutorial
 * interface alone. Finishing and skipping share End, which hides the display and switches the
 * timed events on.
 */
#include "world/TutorialScript.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkLifetime.h"
#include "farming/ItemsHandler.h"
#include "persistence/PlotSaveSystem.h"
#include "player/PlayerHandler.h"
#include "world/ToDoLine.h"
#include "world/TutorialScreen.h"

namespace bramble {

// Looks in the current device, so the answer depends on whose scope is active; null when there is
// none.
TutorialScript* TutorialScript::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<TutorialScript>() : nullptr;
}

void TutorialScript::OnCreate() {
    // A second tutorial removes its own object and returns before it registers anything, so the
    // first one stays in place.
    if (TutorialScript* other = device().GetInstance<TutorialScript>(); other && other != this) {
        device().Destroy(&gameObject());
        return;
    }
    device().SetInstance<TutorialScript>(this);
    device().SetInstance<TutorialSteps>(this);
    device().SetInstance<NewPlotTutorial>(this);
    TakeScreenParts();
}

void TutorialScript::OnDestroy() {
    // These are the three types OnCreate registers; a type added there needs its line here too.
    device().ClearInstance<TutorialScript>(this);
    device().ClearInstance<TutorialSteps>(this);
    device().ClearInstance<NewPlotTutorial>(this);
}

void TutorialScript::TakeScreenParts() {
    // The text and panels are the local player's; a player made after this component hands them
    // over when the tutorial starts.
    PlayerHandler* player = PlayerHandler::Instance();
    auto* screen = player ? player->GetComponent<TutorialScreen>() : nullptr;
    if (!screen) return;
    // Each part is taken only if the screen has it, so a reference already set here is not
    // overwritten with an empty one.
    if (screen->toDoText) ToDoText = screen->toDoText;
    if (screen->TutorialPanels) TutorialPanels = screen->TutorialPanels;
    if (screen->SkipButton) SkipButton = screen->SkipButton;
    if (screen->ToDoPanel) toDoPanel_ = screen->ToDoPanel;
}

void TutorialScript::ShowLine(bool shown) {
    if (TutorialLine) TutorialLine->gameObject().SetActive(shown);
}

// The card is switched when there is one; otherwise the text's own object is.
void TutorialScript::ShowToDo(bool shown) {
    if (GameObject* panel = toDoPanel_.Get())
        panel->SetActive(shown);
    else if (ToDoText)
        ToDoText->gameObject().SetActive(shown);
}

// A showLine without a value leaves the line's visibility alone. SellFruit uses that: the line
// keeps the state it had in the step before and only its end moves.
void TutorialScript::ShowStep(int progress, const char* text, GameObject* objective, std::optional<bool> showLine) {
    TutorialProgress = progress;
    if (ToDoText) ToDoText->text = text;
    if (showLine) ShowLine(*showLine);
    if (TutorialLine) TutorialLine->endPoint = objective;
    device().GetLog().Info(Str("tutorial: step ", progress));
}

void TutorialScript::StartTutorial() {
    TakeScreenParts();
    TutorialActive = true;
    ShowStep(1, "(1/5) TO-DO:\nBUY TRUCK", TruckObjective.Get(), true);
    ShowToDo(true);
    if (SkipButton) SkipButton->SetActive(true);
}

void TutorialScript::BringBoxToPlot() {
    ShowStep(2, "(2/5) TO-DO:\nBRING TO PLOT", PlotObjective.Get(), true);
}

void TutorialScript::PlaceCar() {
    ShowStep(3, "(3/5) TO-DO:\nPLACE TRUCK", PlotObjective.Get(), false);
}

void TutorialScript::FindFruit() {
    ShowStep(4, "(4/5) TO-DO:\nFIND A FRUIT", FruitSpawnLocation.Get(), true);
    ItemsHandler* items = ItemsHandler::Instance();
    // The step is already shown at this point, so a missing spawn point or item costs only the
    // fruit, not the step.
    if (!items || !FruitSpawnLocation || items->ItemPrefabs.size() <= size_t(kTutorialFruit)) return;
    const Transform& at = FruitSpawnLocation->transform();
    if (GameObject* fruit = device().Instantiate(items->ItemPrefabs[kTutorialFruit], at.Position(), at.Rotation())) {
        // This device's own tutorial: the fruit is not the world's.
        MakeLocal(*fruit);
        fruit_ = fruit;
    }
}

void TutorialScript::SellFruit() {
    ShowStep(5, "(5/5) TO-DO:\nSELL FRUIT", SellBoxObjective.Get(), std::nullopt);
}

void TutorialScript::End() {
    // kFinished is 6, one past the last step, and Step() goes on returning it afterwards.
    TutorialProgress = kFinished;
    TutorialActive = false;
    ShowLine(false);
    ShowToDo(false);
    if (SkipButton) SkipButton->SetActive(false);
    EnableEvents();
    device().GetLog().Info("tutorial: finished");
}

void TutorialScript::FinishTutorial() {
    End();
    if (TutorialPanels) TutorialPanels->SetActive(true);
}

void TutorialScript::SkipTutorial() {
    // A press outside a running tutorial does nothing, so it can't mark one as finished that never
    // started.
    if (!TutorialActive) return;
    End();
}

void TutorialScript::EnableEvents() {
    // The timed events waited for the tutorial (the plot load left them off).
    PlotSaveSystem* plot = PlotSaveSystem::Instance();
    if (plot && plot->EventSystem) plot->EventSystem->SetActive(true);
}

} // namespace bramble
