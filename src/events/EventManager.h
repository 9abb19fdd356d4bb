#pragma once
#include "economy/SaleObserver.h"
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"
#include "engine/math/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "events/EventSchedule.h"
#include "events/PriceBoosts.h"
#include "player/RelicEvents.h"
#include "presentation/Announcer.h"
#include "prompts/PromptTargets.h"
#include <cstdint>
#include <string>
#include <vector>

namespace bramble {

class ItemsHandler;
class SubtractiveRandom;

// The island's live events: each 15-minute UTC slot draws, from its start time alone, an event
// that runs until the slot ends (a fruit price boost, the flood, a rarity quest, or nothing).
// Every device computes the same schedule; nothing is sent over the network.
class EventManager : public Component,
                     public SaleObserver,
                     public RelicEvents,
                     public Announcer,
                     public MeteorAltarTarget {
public:
    static constexpr const char* kLastSeedKey = "LastSeed";
    static constexpr int kQuestSales = 4;

    static EventManager* Instance();

    Ref<ItemsHandler> itmhndlr;
    float eventDuration = 900; // seconds: one slot
    EventSchedule::TimePoint eventStartTime;
    std::vector<std::string> events{"EventA", "Flood", "EventB", "Nothing", "Quest"};
    std::vector<float> eventOdds{0.22f, 0.12f, 0.1f, 0.36f, 0.2f};
    std::vector<Color> eventColor{Color{1, 0.85f, 0.2f, 1}, Color{0.3f, 0.6f, 1, 1}};
    int pickedFruit = 0;
    std::vector<int> PossibleFruitIDs;
    Ref<Text> Mainx2Sign;
    Ref<Text> OfferCountdowntxt;
    Ref<Text> BoostedFruitText;
    Ref<Text> BoostedFruitRarityText;
    Ref<Text> BoostMultiplicationText;
    Ref<Animator> OfferSignAnimator;
    Ref<Animator> OceanAnimator;
    Ref<Animator> DebrisAnimator;
    TemplateRef CratePrefab;
    Ref<GameObject> CrateSpawnLocation;
    int pickedRarity = 0;
    std::vector<int> PossibleRarityIDs;
    Ref<Text> MainQuestHeader;
    Ref<Text> QuestOfferCountdowntxt;
    Ref<Text> QuestNameText;
    Ref<Image> QuestProgressBar;
    Ref<Animator> QuestSignAnimator;
    int QuestProgress = 0;
    std::vector<int> CommonSeedIDs;
    std::vector<int> UncommonSeedIDs;
    std::vector<int> RareSeedIDs;
    std::vector<int> EpicSeedIDs;
    std::vector<int> LegendadrySeedIDs;
    std::vector<int> ExoticSeedIDs;
    int LastSeed = 0;
    std::vector<Ref<GameObject>> MeteorSpawnLocations;
    TemplateRef MeteorPrefab;
    int currentEventIndex = -1;
    // The build's cloud project identifier: the same text on every device of a build.
    std::string cloudProjectId = "bramblecrest-7c1e2a94";
    BRAMBLE_FIELDS(EventManager, itmhndlr, eventDuration, events, eventOdds, eventColor, pickedFruit,
                   PossibleFruitIDs, Mainx2Sign, OfferCountdowntxt, BoostedFruitText, BoostedFruitRarityText,
                   BoostMultiplicationText, OfferSignAnimator, OceanAnimator, DebrisAnimator, CrateSpawnLocation,
                   pickedRarity, PossibleRarityIDs, MainQuestHeader, QuestOfferCountdowntxt, QuestNameText,
                   QuestProgressBar, QuestSignAnimator, QuestProgress, CommonSeedIDs, UncommonSeedIDs,
                   RareSeedIDs, EpicSeedIDs, LegendadrySeedIDs, ExoticSeedIDs, LastSeed, MeteorSpawnLocations,
                   currentEventIndex, cloudProjectId)

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

    Routine CheckForEvent();
    void StartEvent(int eventIndex);
    void EndEvent(int eventIndex);

    void StartEventA();
    void EndEventA();
    // RelicEvents: the x3 boost and the flood, also started by the relics outside the schedule.
    int StartEventB() override;
    void EndEventB(int boost) override;
    void StartFlood() override;
    void EndFlood() override;
    bool Flooding() const { return floods_ > 0; }

    void StartQuestEvent();
    void EndQuestEvent();
    void AddQuestProgress();
    // MeteorAltarTarget: the altar prompt calls the meteor down.
    void StartMeterEvent() override;
    // Announcer: the pulsing line, for world objects such as a landed meteor.
    void Announce(std::string message, Color colour, float seconds) override { Pulse(std::move(message), colour, seconds); }

    Routine PulseText(std::string message, Color textcolor, float duration);
    Routine CountdownToEndEvent();

    EventSchedule::TimePoint GetFixedEventStartTime() const;
    int32_t GenerateDeterministicSeed(EventSchedule::TimePoint startTime, std::string_view eventType) const;
    static int32_t GenerateDeterministicHash(std::string_view input);
    void ShuffleFruits(SubtractiveRandom& random);
    void ShuffleRarities(SubtractiveRandom& random);
    void ResetPossibleFruitIDs();
    void ResetPossibleRarities();
    void UpdateBoostedFruitUI(int fruit, int multiplier);
    void UpdateQuestBoardUI(int PickedRarity);

    // The countdown text of the remaining time: "(0 sec)", "(12 sec)", "(3 min, 5 sec)".
    static std::string CountdownText(double remainingSeconds);
    const PriceBoosts& Boosts() const { return boosts_; }

    // SaleObserver: a sale of the quest's rarity during a quest counts towards it, after the key.
    void ItemSold(int itemID, int rarity) override;
    SaleStage Stage() const override { return SaleStage::AfterKey; }

private:
    ItemsHandler* Items() const;
    const std::vector<int>* SeedListOf(int rarity) const;
    int DrawFruit(std::string_view type);
    int StartBoost(std::string_view type, int multiplier, const char* label, const char* suffix);
    void EndBoost(int boost);
    void PlayEventSound();
    void Pulse(std::string message, Color colour, float duration);

    PriceBoosts boosts_;
    int scheduledBoost_ = 0; // the handle of the slot's own boost
    bool scheduledFlood_ = false;
    int floods_ = 0;
    int pulseGeneration_ = 0;
};

} // namespace bramble
