#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include "persistence/NewPlotTutorial.h"
#include "player/TutorialSteps.h"
#include <optional>

namespace bramble {

class ToDoLine;

// The first loop of a new player: buy the truck, bring its box to the plot, place it, find a
// fruit, sell it. The to-do text names the step and the guiding line points at its objective;
// the steps advance where the actions happen. Its state is not saved: a game that starts with a
// save file never runs it.
class TutorialScript : public Component, public TutorialSteps, public NewPlotTutorial {
public:
    static constexpr int kFinished = 6;
    static constexpr int kTutorialFruit = 0;

    static TutorialScript* Instance();

    bool TutorialActive = false;
    int TutorialProgress = 0;
    Ref<Text> ToDoText;
    Ref<ToDoLine> TutorialLine;
    Ref<GameObject> TruckObjective;
    Ref<GameObject> PlotObjective;
    Ref<GameObject> FruitSpawnLocation;
    Ref<GameObject> SellBoxObjective;
    Ref<GameObject> TutorialPanels;
    // The player's way out for those who know the game; shown while the tutorial runs.
    Ref<GameObject> SkipButton;
    BRAMBLE_FIELDS(TutorialScript, TutorialActive, TutorialProgress, ToDoText, TutorialLine, TruckObjective,
                   PlotObjective, FruitSpawnLocation, SellBoxObjective, TutorialPanels, SkipButton)

    void OnCreate() override;
    void OnDestroy() override;

    void StartTutorial() override;
    void BringBoxToPlot() override;
    void PlaceCar() override;
    void FindFruit() override;
    void SellFruit() override;
    void FinishTutorial() override;
    // Ends the tutorial at once: no help panels, the events on.
    void SkipTutorial();

    bool Running() const override { return TutorialActive; }
    int Step() const override { return TutorialProgress; }

    // The fruit FindFruit laid out, while it lies there.
    GameObject* TutorialFruit() const { return fruit_.Get(); }

private:
    void TakeScreenParts();
    void ShowStep(int progress, const char* text, GameObject* objective, std::optional<bool> showLine);
    void ShowLine(bool shown);
    void ShowToDo(bool shown);
    void End();
    void EnableEvents();

    Ref<GameObject> fruit_;
    Ref<GameObject> toDoPanel_;
};

} // namespace bramble
