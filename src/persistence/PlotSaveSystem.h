#pragma once
#include "engine/core/Component.h"
#include "persistence/PlotData.h"
#include "persistence/PlotLoadTask.h"
#include "persistence/PlotRebuilder.h"
#include "persistence/PlotStore.h"
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace bramble {

class GameStartScript;
class PlotPlayer;

// The plot save component. It stands on the scene object whose box trigger covers the player's
// plot: a save writes every "Saveable" object that has a collider of its own in that box, and a
// load rebuilds them from the file, 30 records per frame. Only the device that owns the world
// (a single player, or the host) reads or writes the file; every device keeps its own money.
class PlotSaveSystem : public Component {
public:
    static constexpr const char* kSaveableTag = "Saveable";
    static constexpr const char* kMenuScene = "MainMenu";
    // The part of a frame the rebuild may take, the physics tick that takes in what it made
    // included: with the rest of the frame, a load frame stays within a few milliseconds.
    static constexpr double kRebuildBudgetMs = 2.0;
    // The most frames a rebuild batch waits for the physics tick that takes in the last one.
    static constexpr int kFramesToAwaitATick = 4;

    static PlotSaveSystem* Instance();

    Ref<GameObject> EventSystem;
    std::string saveFileName = PlotStore::kFileName;
    std::vector<Ref<GameObject>> instantiatedObjects;
    std::set<const GameObject*> processedObjects;
    Ref<GameStartScript> gamestartscript;
    float batchDelay = 1.0f;
    int objectsPerBatch = 5;
    int CountUntilDelay = 0;
    BRAMBLE_FIELDS(PlotSaveSystem, EventSystem, saveFileName, instantiatedObjects, processedObjects,
                   gamestartscript, batchDelay, objectsPerBatch, CountUntilDelay)
    // The rebuild's time per frame (PlotRebuilder::SetFrameBudget); 0 leaves the count of 30 alone
    // (tests that count records per frame, whatever the machine's speed).
    double rebuildBudgetMs = kRebuildBudgetMs;

    void OnCreate() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    // Stores the money and, where this device owns the world, the plot; with quit, then leaves
    // for the main menu.
    void SavePlotData(bool quit);
    void LoadPlotData();
    void UnanchorAndComplete();
    Routine enableeventsystem();

    // The plot as a save would write it now; nothing when the plot cannot be searched.
    std::optional<PlotData> CapturePlot();
    // The objects a save writes, in the order it writes them; nothing when the plot cannot be
    // searched (an empty plot written over the real one would lose it).
    std::optional<std::vector<GameObject*>> FindPlotObjects();
    // A player that became the local one after the load read the money gets it now.
    void AdoptLocalPlayer(PlotPlayer& player);
    // Called when the plot in the scene is the whole plot (and on a visitor at once); the game
    // start enters the playing state from here.
    std::function<void()> onLoadComplete;

    bool LoadComplete() const { return loadComplete_; }
    PlotStore* Store() { return store_.get(); }
    // The file is being read and parsed on a worker thread; the rebuild starts the frame after.
    bool Reading() const { return bool(reading_); }
    // Waits until the worker has read the file (tests that step a fixed number of frames).
    void FinishReading() {
        if (reading_) reading_->Wait();
    }
    const PlotRebuilder* Rebuilder() const { return rebuilder_.get(); }

private:
    Routine RebuildPlot();
    void LoadMoney(PlotPlayer& player);
    PlotPlayer* LocalPlayer() const;
    void ReportLoadComplete();
    PlotStore& OpenStore();
    void LeaveForMenu();

    std::unique_ptr<PlotStore> store_;
    std::unique_ptr<PlotLoadTask> reading_; // after the store: it goes first, waiting for its worker
    std::unique_ptr<PlotRebuilder> rebuilder_;
    std::jthread freeing_; // frees the records of a finished rebuild
    bool loadStarted_ = false;
    bool moneyLoaded_ = false;
    bool loadComplete_ = false; // the plot in the scene is the whole plot: saving may replace the file
};

} // namespace bramble
