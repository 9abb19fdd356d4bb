#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/net/ClientRpc.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/Replicated.h"
#include "engine/net/ServerRpc.h"
#include "engine/render/MeshRenderer.h"
#include "farming/PlantPotTarget.h"
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace bramble {

// A pot that grows fruit from a seed packet: four growing stages, then a ripe stage that hangs
// one fruit per step until the harvests are used up and the pot empties. The host (or the single
// player game) keeps the timers; every device shows the stage and colours it writes.
class PlantPotScript : public NetworkedComponent, public PlantPotTarget {
public:
    static constexpr int kRipeStage = 5;
    static constexpr int kOfflineHarvests = 4;
    static constexpr int kGoldenOdds = 999;
    static constexpr double kMinuteSeconds = 60.0;
    static constexpr double kCatchUpPause = 0.1;

    bool isGoldPot = false;
    Replicated<int> FruitID{this, "FruitID", 0};
    Replicated<int> GrowingStage{this, "GrowingStage", 0};
    int TimesHarvested = 0;
    Ref<GameObject> FruitPrefab;
    std::vector<Ref<GameObject>> FruitGrowingSpots;
    Ref<GameObject> GrownFruit;
    std::vector<Ref<GameObject>> GrowthStages;
    std::vector<Ref<MeshRenderer>> AllLeaves;
    std::vector<Ref<MeshRenderer>> AllWoods;
    int GrowthProgress = 0;
    int MaxHarvests = 4;
    int TimeChange = 1;
    std::string LastGrowthTime;
    BRAMBLE_FIELDS(PlantPotScript, isGoldPot, FruitID, GrowingStage, TimesHarvested, FruitPrefab,
                   FruitGrowingSpots, GrownFruit, GrowthStages, AllLeaves, AllWoods, GrowthProgress,
                   MaxHarvests, TimeChange, LastGrowthTime)
    bool SavedWithPlot() const override { return true; }

    void OnFirstFrame() override;

    // Host and single player: plants into an empty pot; false when refused.
    bool PlantSeed(int cropID);
    // The host plants the seed packet it put into the sender's hand, at a pot within the sender's
    // reach, whatever crop the request names; the packet leaves that hand only once planted.
    void PlantSeedServerRpc(int cropId, ServerRpcParams params);
    void SwitchState(int stage);
    void SwitchStateServerRpc(int state);
    void SwitchStateClientRpc(int state);
    void UpdateColors();
    void UpdateColorsServerRpc();
    void UpdateColorsClientRpc();
    void GrowCrop();
    void SpawnFruit();
    void ResetPlant();
    void SaveGrowthTime();

    // Minutes per growth step for the planted fruit; never below 1.
    int StepLength() const;
    // Whether the growing loop or the catch-up is running on this device.
    bool Growing() const { return loopRunning_; }
    bool CatchingUp() const { return catchingUp_; }

    // Writes an invariant UTC timestamp; reads it back, or a month-first device format of older
    // saves. nullopt for text that is neither.
    static std::string FormatTime(std::chrono::system_clock::time_point t);
    static std::optional<std::chrono::system_clock::time_point> ParseTime(const std::string& text);

    // PlantPotTarget
    int GrowingStageNow() const override { return GrowingStage; }
    int GrowingFruitID() const override { return FruitID; }
    void PlantSeedSinglePlayer(int fruitID) override { PlantSeed(fruitID); }
    void PlantSeedNetworked(int fruitID) override { plantSeedServerRpc(fruitID); }

    ServerRpc<&PlantPotScript::PlantSeedServerRpc> plantSeedServerRpc{this, 2943252002u};
    ServerRpc<&PlantPotScript::SwitchStateServerRpc> switchStateServerRpc{this, 354270697u};
    ClientRpc<&PlantPotScript::SwitchStateClientRpc> switchStateClientRpc{this, 1968220329u};
    ServerRpc<&PlantPotScript::UpdateColorsServerRpc> updateColorsServerRpc{this, 3183486545u};
    ClientRpc<&PlantPotScript::UpdateColorsClientRpc> updateColorsClientRpc{this, 3339154031u};

private:
    Routine GrowingLoop();
    Routine CatchUpOfflineProgress();
    void StartGrowingLoop();
    void ShowStage(int stage);
    void ApplyColors();

    bool SpotFree(size_t spot) const;

    Ref<GameObject> pickedspot;
    // In a network game hung fruit cannot be a child of its spot, so the pot remembers it.
    std::vector<Ref<GameObject>> hungAt_;
    bool loopRunning_ = false;
    bool catchingUp_ = false;
};

} // namespace bramble

BRAMBLE_NETWORKED(PlantPotScript)
