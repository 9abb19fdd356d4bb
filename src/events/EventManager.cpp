/*
 * Runs the island's timed events from one endless routine: it draws an event for the current slot,
 * starts it, counts down to the end of the slot and ends it. Fruit and rarity draws are seeded
 * from the slot's start time, while the meteor's spot and the crate's seed come from the device's
 * own random generator. Boosts and floods can also be started from outside the schedule, so boosts
 * are tracked by handle and floods by a count, and ending one leaves the others running.
 */
#include "events/EventManager.h"
#include "economy/TimedEventScreen.h"
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkObject.h"
#include "events/SubtractiveRandom.h"
#include "farming/ItemsHandler.h"
#include "farming/OldCrateHandler.h"
#include "player/PlayerHandler.h"
#include "presentation/GameSfxManager.h"
#include "session/Session.h"
#include <algorithm>
#include <cctype>
#include <cmath>

namespace bramble {

namespace {

constexpr Color kMeteorColour{1, 0, 1, 1};
constexpr float kAnnouncementSeconds = 7.5f;

// toupper is undefined for negative values, hence the cast to unsigned char. It works byte by
// byte.
std::string Upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Like the two helpers below, skips a reference that is not set, so a scene may leave out any sign
// or label.
void SetText(const Ref<Text>& text, const std::string& value) {
    if (text) text->text = value;
}

void Colour(const Ref<Text>& text, Color c) {
    if (text) text->color = c;
}

void Activate(const Ref<Animator>& animator, const char* parameter, bool on) {
    if (animator) animator->SetBool(parameter, on);
}

} // namespace

EventManager* EventManager::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<EventManager>() : nullptr;
}

// A second manager destroys its own game object and returns before registering, so the first one
// stays the instance. The survivor registers under three types, which lets other code reach it by
// interface alone.
void EventManager::OnCreate() {
    EventManager* current = device().GetInstance<EventManager>();
    if (current && current != this) {
        device().Destroy(&gameObject());
        return;
    }
    device().SetInstance<EventManager>(this);
    device().SetInstance<RelicEvents>(this);
    device().SetInstance<Announcer>(this);
}

void EventManager::OnDestroy() {
    device().ClearInstance<EventManager>(this);
    device().ClearInstance<RelicEvents>(this);
    device().ClearInstance<Announcer>(this);
}

void EventManager::OnFirstFrame() {
    StartRoutine(CheckForEvent());
}

// The assigned reference wins over the global instance. The result can be null, so callers check
// it.
ItemsHandler* EventManager::Items() const {
    return itmhndlr ? itmhndlr.Get() : ItemsHandler::Instance();
}

EventSchedule::TimePoint EventManager::GetFixedEventStartTime() const {
    return EventSchedule::SlotStart(device().UtcNow());
}

int32_t EventManager::GenerateDeterministicHash(std::string_view input) {
    return EventSchedule::DeterministicHash(input);
}

// The same slot, project identifier and event type give the same seed on every device. Changing
// any of the three changes what is drawn, so devices must agree on them.
int32_t EventManager::GenerateDeterministicSeed(EventSchedule::TimePoint startTime, std::string_view eventType) const {
    return GenerateDeterministicHash(EventSchedule::DrawSeedText(startTime, cloudProjectId, eventType));
}

void EventManager::ResetPossibleFruitIDs() {
    PossibleFruitIDs = EventSchedule::BoostableFruit();
}

void EventManager::ResetPossibleRarities() {
    PossibleRarityIDs = EventSchedule::QuestRarities();
}

// Shuffles in place, so the list must be reset first: the same seed applied to an already shuffled
// list would give another order.
void EventManager::ShuffleFruits(SubtractiveRandom& random) {
    EventSchedule::Shuffle(PossibleFruitIDs, random);
}

void EventManager::ShuffleRarities(SubtractiveRandom& random) {
    EventSchedule::Shuffle(PossibleRarityIDs, random);
}

// Looks at the clock once a second. A device that starts 300 seconds into a 900-second slot still
// draws the slot's event and runs it for the remaining 600.
Routine EventManager::CheckForEvent() {
    while (true) {
        eventStartTime = EventSchedule::SlotStart(device().UtcNow());
        double elapsed = std::chrono::duration<double>(device().UtcNow() - eventStartTime).count();
        if (elapsed < eventDuration && currentEventIndex == -1) {
            int index = EventSchedule::DrawEventIndex(eventStartTime, eventOdds, int(events.size()));
            device().GetLog().Info(Str("events: slot ", EventSchedule::SlotText(eventStartTime), " draws ", index));
            if (index >= 0) StartEvent(index);
            // Also waits when the draw started nothing, which keeps the slot from being drawn
            // again every second.
            co_await CountdownToEndEvent();
            EndEvent(currentEventIndex);
            currentEventIndex = -1;
        }
        co_await Wait(1);
    }
}

void EventManager::StartEvent(int eventIndex) {
    // Set before the switch because StartQuestEvent may put it back to -1, and a later assignment
    // would undo that.
    currentEventIndex = eventIndex;
    switch (eventIndex) {
    case EventSchedule::kEventA: StartEventA(); break;
    case EventSchedule::kFlood:
        // Remembers that this flood belongs to the slot, so EndEvent takes back only the flood the
        // schedule started.
        scheduledFlood_ = true;
        StartFlood();
        break;
    case EventSchedule::kEventB: scheduledBoost_ = StartEventB(); break;
    case EventSchedule::kQuest: StartQuestEvent(); break;
    default: break;
    }
}

void EventManager::EndEvent(int eventIndex) {
    switch (eventIndex) {
    case EventSchedule::kEventA: EndEventA(); break;
    case EventSchedule::kFlood:
        if (scheduledFlood_) EndFlood();
        scheduledFlood_ = false;
        break;
    case EventSchedule::kEventB:
        // Ends only the slot's own boost; a relic's boost has its own handle and runs on.
        EndEventB(scheduledBoost_);
        scheduledBoost_ = 0;
        break;
    case EventSchedule::kQuest: EndQuestEvent(); break;
    default: break;
    }
    currentEventIndex = -1;
}

// Takes the slot from the clock, not from eventStartTime, and resets the list before shuffling.
// Two draws of the same type within one slot therefore pick the same fruit, even when one comes
// from a relic. Returns 0 when there is no fruit to pick.
int EventManager::DrawFruit(std::string_view type) {
    ResetPossibleFruitIDs();
    SubtractiveRandom random(GenerateDeterministicSeed(GetFixedEventStartTime(), type));
    ShuffleFruits(random);
    return PossibleFruitIDs.empty() ? 0 : PossibleFruitIDs[0];
}

void EventManager::PlayEventSound() {
    if (PlayerHandler* player = PlayerHandler::Instance(); player && player->soundhandler)
        player->soundhandler->EventStart();
}

void EventManager::Pulse(std::string message, Color colour, float duration) {
    StartRoutine(PulseText(std::move(message), colour, duration));
}

// Returns the handle that EndBoost needs, or 0 when the drawn fruit is not in the catalogue and no
// price was changed. The label goes on the sign; the suffix follows the fruit's name in the
// announcement.
int EventManager::StartBoost(std::string_view type, int multiplier, const char* label, const char* suffix) {
    ItemsHandler* items = Items();
    PlayEventSound();
    SetText(BoostMultiplicationText, label);
    int fruit = DrawFruit(type);
    pickedFruit = fruit;
    if (!items || !items->IsItem(fruit)) {
        device().GetLog().Warning(Str("events: boosted fruit ", fruit, " is not in the catalogue"));
        return 0;
    }
    Pulse(items->NameOf(fruit) + suffix, items->RarityMain(items->RarityOf(fruit)), kAnnouncementSeconds);
    // Hands over the price table itself, since the running boosts change the values in it and put
    // them back at the end.
    int boost = boosts_.Start(items->ItemValue, fruit, multiplier);
    UpdateBoostedFruitUI(fruit, multiplier);
    return boost;
}

void EventManager::EndBoost(int boost) {
    ItemsHandler* items = Items();
    // A handle that is not running, such as the 0 of a boost that never started, leaves prices and
    // sign alone.
    if (!boosts_.Running(boost)) return;
    if (items) boosts_.End(items->ItemValue, boost);
    // Another boost still running keeps the sign up, showing that one.
    if (int newest = boosts_.Newest()) {
        pickedFruit = boosts_.FruitOf(newest);
        int multiplier = boosts_.MultiplierOf(newest);
        // Rebuilds the label from the multiplier, so a new multiplier in StartBoost's callers
        // needs its own text here too.
        SetText(BoostMultiplicationText, multiplier == 3 ? "x3 VALUE!" : "x2 VALUE");
        UpdateBoostedFruitUI(pickedFruit, multiplier);
        return;
    }
    Activate(OfferSignAnimator, "Activate", false);
}

void EventManager::StartEventA() {
    scheduledBoost_ = StartBoost("EventA", 2, "x2 VALUE", "s are now worth 2x more!");
}

void EventManager::EndEventA() {
    EndBoost(scheduledBoost_);
    scheduledBoost_ = 0;
}

// Returns the handle instead of storing it, because a relic may start this boost while the slot's
// is running. StartEvent keeps the slot's handle in scheduledBoost_.
int EventManager::StartEventB() {
    return StartBoost("EventB", 3, "x3 VALUE!", "s are now worth 3x more!!!");
}

void EventManager::EndEventB(int boost) {
    EndBoost(boost);
}

// Shows the fruit and its rarity on the offer sign in the rarity's main colour and raises the
// sign. EndBoost calls it again to switch the sign to a boost that is still running.
void EventManager::UpdateBoostedFruitUI(int fruit, int /*multiplier*/) {
    ItemsHandler* items = Items();
    if (!items || !items->IsItem(fruit)) return;
    int rarity = items->RarityOf(fruit);
    Color main = items->RarityMain(rarity);
    SetText(BoostedFruitText, Upper(items->NameOf(fruit)));
    SetText(BoostedFruitRarityText, Upper(items->RarityName(rarity)));
    for (const Ref<Text>* t : {&Mainx2Sign, &BoostedFruitText, &BoostedFruitRarityText, &OfferCountdowntxt})
        Colour(*t, main);
    // The price itself changes through the running boosts, which restore it exactly.
    Activate(OfferSignAnimator, "Activate", true);
}

void EventManager::StartFlood() {
    PlayEventSound();
    // Falls back to a fixed blue when the colour list has fewer than two entries.
    Pulse("The island is flooding!", eventColor.size() > 1 ? eventColor[1] : Color{0.3f, 0.6f, 1, 1},
          kAnnouncementSeconds);
    // Each start must be matched by one EndFlood, or the water stays up.
    ++floods_;
    Activate(OceanAnimator, "Flood", true);
    Activate(DebrisAnimator, "Flood", true);
}

void EventManager::EndFlood() {
    // A relic's flood and the slot's flood overlap: the water goes down when the last one ends.
    if (floods_ > 0) --floods_;
    if (floods_ > 0) return;
    Activate(OceanAnimator, "Flood", false);
    Activate(DebrisAnimator, "Flood", false);
}

// The seed does two jobs: it picks the rarity, and it identifies the quest. AddQuestProgress
// stores it on completion, so finding it in the preferences means this slot's quest is done.
void EventManager::StartQuestEvent() {
    ResetPossibleRarities();
    int32_t hash = GenerateDeterministicSeed(GetFixedEventStartTime(), "EventA");
    LastSeed = hash;
    SubtractiveRandom random(hash);
    if (hash == device().Prefs().GetInt(kLastSeedKey, 0)) {
        // This device has finished this slot's quest already.
        Activate(QuestSignAnimator, "Activate", false);
        // With no current event ItemSold ignores sales and EndEvent has nothing to end, while
        // CheckForEvent still waits out the slot.
        currentEventIndex = -1;
        return;
    }
    QuestProgress = 0;
    PlayEventSound();
    ShuffleRarities(random);
    pickedRarity = PossibleRarityIDs.empty() ? 0 : PossibleRarityIDs[0];
    ItemsHandler* items = Items();
    std::string name = items ? items->RarityName(pickedRarity) : std::string();
    Pulse(name + " quest available at sell box!", items ? items->RarityMain(pickedRarity) : Color{1, 1, 1, 1},
          kAnnouncementSeconds);
    UpdateQuestBoardUI(pickedRarity);
}

void EventManager::UpdateQuestBoardUI(int PickedRarity) {
    ItemsHandler* items = Items();
    Activate(QuestSignAnimator, "Activate", true);
    std::string name = items ? Upper(items->RarityName(PickedRarity)) : std::string();
    // The 4 repeats kQuestSales, as does the quarter step of the bar in AddQuestProgress; all
    // three must change together.
    SetText(QuestNameText, "SELL 4 " + name + " FRUIT");
    if (items)
        for (const Ref<Text>* t : {&MainQuestHeader, &QuestOfferCountdowntxt, &QuestNameText})
            Colour(*t, items->RarityMain(PickedRarity));
    if (QuestProgressBar) {
        QuestProgressBar->fillAmount = 0;
        if (items) QuestProgressBar->color = items->RaritySecondary(PickedRarity);
    }
}

void EventManager::EndQuestEvent() {
    Activate(QuestSignAnimator, "Activate", false);
}

// Rarity is the index into this array, from 0 for common to 5 for exotic, so the order matters.
// Other values give nullptr.
const std::vector<int>* EventManager::SeedListOf(int rarity) const {
    const std::vector<int>* lists[] = {&CommonSeedIDs, &UncommonSeedIDs, &RareSeedIDs,
                                       &EpicSeedIDs,   &LegendadrySeedIDs, &ExoticSeedIDs};
    return rarity >= 0 && rarity < int(std::size(lists)) ? lists[rarity] : nullptr;
}

// Each sale fills a quarter of the bar: the first shows 0.25 and the fourth 1. Only the fourth
// gets past the checks to the reward. The quest remains the current event until the slot ends, so
// a fifth matching sale still arrives here and is turned away.
void EventManager::AddQuestProgress() {
    ++QuestProgress;
    if (QuestProgress > kQuestSales) return;
    if (QuestProgressBar) QuestProgressBar->fillAmount = float(QuestProgress) * 0.25f;
    if (QuestProgress != kQuestSales) return;
    GameObject* crate = CrateSpawnLocation && !CratePrefab.name.empty()
                            ? device().Instantiate(CratePrefab, &CrateSpawnLocation->transform())
                            : nullptr;
    if (crate) {
        // The crate is a child of the spawn location, so a zero local position puts it exactly
        // there.
        crate->transform().SetLocalPosition({0, 0, 0});
        const std::vector<int>* seeds = SeedListOf(pickedRarity);
        auto* handler = crate->GetComponent<OldCrateHandler>();
        if (handler && seeds && !seeds->empty())
            handler->StoredSeed = (*seeds)[size_t(device().GetRandom().Range(0, int(seeds->size())))];
        else
            device().GetLog().Warning(Str("events: no seed of rarity ", pickedRarity, " for the quest crate"));
    } else {
        device().GetLog().Warning("events: the quest's reward crate could not be created");
    }
    // Records the quest as finished, so a later StartQuestEvent in the same slot finds the same
    // seed and keeps the sign down.
    device().Prefs().SetInt(kLastSeedKey, LastSeed);
    EndQuestEvent();
}

// Counts a sale only while the quest is the slot's current event and the rarity is the one picked.
void EventManager::ItemSold(int /*itemID*/, int rarity) {
    if (currentEventIndex == EventSchedule::kQuest && rarity == pickedRarity) AddQuestProgress();
}

void EventManager::StartMeterEvent() {
    PlayEventSound();
    Pulse("Something is about to land...", kMeteorColour, 4);
    // Unset locations are dropped before the draw, so the random index can only land on a usable
    // spot.
    std::vector<GameObject*> spots;
    for (const Ref<GameObject>& spot : MeteorSpawnLocations)
        if (spot) spots.push_back(spot.Get());
    if (spots.empty() || MeteorPrefab.name.empty()) {
        device().GetLog().Warning("events: no place for the meteor to land");
        return;
    }
    GameObject* spot = spots[size_t(device().GetRandom().Range(0, int(spots.size())))];
    if (!Session::Of(device()).IsMultiplayer()) {
        // Outside a network game the meteor is made local and placed at the origin of its parent,
        // the chosen spot.
        if (GameObject* meteor = device().Instantiate(MeteorPrefab, &spot->transform())) {
            MakeLocal(*meteor);
            meteor->transform().SetLocalPosition({0, 0, 0});
        }
        return;
    }
    // In a network game everyone sees the host's meteor: it is spawned where the spot is.
    GameObject* meteor = device().Instantiate(MeteorPrefab, spot->transform().Position(), spot->transform().Rotation());
    if (auto* identity = meteor ? meteor->GetComponent<NetworkObject>() : nullptr) identity->Spawn();
}

// Drops the fraction and does not split off hours: 185.9 gives "(3 min, 5 sec)", 59.9 gives "(59
// sec)" and 3600 gives "(60 min, 0 sec)".
std::string EventManager::CountdownText(double remainingSeconds) {
    if (remainingSeconds <= 0) return "(0 sec)";
    auto whole = int64_t(remainingSeconds);
    int64_t minutes = whole / 60, seconds = whole % 60;
    if (minutes <= 0) return Str("(", seconds, " sec)");
    return Str("(", minutes, " min, ", seconds, " sec)");
}

Routine EventManager::CountdownToEndEvent() {
    // The label is chosen once, at the start, so currentEventIndex must be set before this routine
    // runs.
    Ref<Text> text = currentEventIndex == EventSchedule::kQuest ? QuestOfferCountdowntxt : OfferCountdowntxt;
    while (true) {
        // Works from the clock on each pass instead of counting waits, so late wake-ups do not add
        // up. The zero text is written before the routine returns.
        double remaining =
            eventDuration - std::chrono::duration<double>(device().UtcNow() - eventStartTime).count();
        SetText(text, CountdownText(remaining));
        if (remaining <= 0) co_return;
        co_await Wait(1);
    }
}

// Takes the message by value because the routine goes on over many frames, after the caller's own
// string may be gone.
Routine EventManager::PulseText(std::string message, Color textcolor, float duration) {
    PlayerHandler* player = PlayerHandler::Instance();
    auto* screen = player ? player->GetComponent<TimedEventScreen>() : nullptr;
    Ref<Text> text = screen ? screen->QuestNotifierText : Ref<Text>();
    if (!text) co_return;
    // A newer announcement takes the text over; only the newest one hides it.
    int generation = ++pulseGeneration_;
    text->text = std::move(message);
    text->color = textcolor;
    text->SetEnabled(true);
    float elapsed = 0;
    // The text is checked again after every frame, since it may disappear while the routine is
    // suspended. If a second announcement raises the generation from 1 to 2, the first one's loop
    // stops here and leaves the text to it.
    while (elapsed < duration && text && generation == pulseGeneration_) {
        elapsed += device().GetTime().deltaTime;
        // The scale swings between 0.35 and 0.45, about once every 0.9 seconds.
        float s = std::sin(elapsed * 7) * 0.05f + 0.4f;
        text->transform().SetLocalScale({s, s, s});
        co_await NextFrame();
    }
    if (!text || generation != pulseGeneration_) co_return;
    text->SetEnabled(false);
    text->transform().SetLocalScale({1, 1, 1});
}

} // namespace bramble
