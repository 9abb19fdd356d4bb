#pragma once
#include "engine/core/Component.h"

namespace bramble {

class PlotSaveSystem;

// Starts the game once the scene is loaded and keeps it saved while it runs: the plot loads on
// the first frame, FinalizeGameLoad enters the playing state, and the autosave loop saves every
// two minutes of game time for as long as the scene lives.
class GameStartScript : public Component {
public:
    static constexpr double kAutosaveInterval = 120.0;
    static constexpr double kNoticeSeconds = 1.5;

    Ref<GameObject> PlotLoadCamera;
    Ref<PlotSaveSystem> plotsaving;
    bool GameDoneLoading = false;
    BRAMBLE_FIELDS(GameStartScript, PlotLoadCamera, plotsaving, GameDoneLoading)

    void OnFirstFrame() override;

    void StartGame();
    // The only way into the playing state; started when the plot save reports its load complete.
    Routine FinalizeGameLoad();
    Routine SaveLoop();
};

} // namespace bramble
