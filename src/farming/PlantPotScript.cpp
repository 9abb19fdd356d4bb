/*
 * Grows a planted fruit through numbered stages, hangs fruits on free spots once the plant is
 * ripe, and empties the pot when its harvests are used up. PlantSeed starts this on the device
 * with authority; GrowingLoop then counts minutes and calls GrowCrop after each StepLength. After
 * a load, CatchUpOfflineProgress first replays the steps missed since LastGrowthTime and then
 * starts the loop. Stage models and colours reach other devices through the server and client
 * calls and through listeners on the replicated stage and fruit.
 */
#include "farming/PlantPotScript.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/physics/Rigidbody.h"
#include "farming/CallSender.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/ItemHand.h"
#include "farming/ItemsHandler.h"
#include <cstdio>
#include <cstring>

namespace bramble {

namespace {

using SysClock = std::chrono::system_clock;

std::optional<SysClock::time_point> FromCivil(int y, int mo, int d, int h, int mi, int s) {
    using namespace std::chrono;
    year_month_day date{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    // The calendar check refuses dates such as 30 February. A second of 60 is let through and
    // rolls over into the next minute.
    if (!date.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60) return std::nullopt;
    return sys_days{date} + hours{h} + minutes{mi} + seconds{s};
}

} // namespace

std::string PlantPotScript::FormatTime(SysClock::time_point t) {
    using namespace std::chrono;
    auto secs = floor<seconds>(t);
    // Flooring to the day leaves a remainder from midnight that is never negative, which the clock
    // fields below are split from.
    auto dayPoint = floor<days>(secs);
    year_month_day date{dayPoint};
    hh_mm_ss clock{secs - dayPoint};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(clock.hours().count()), int(clock.minutes().count()),
                  int(clock.seconds().count()));
    return buf;
}

std::optional<SysClock::time_point> PlantPotScript::ParseTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    // The %n stores how many characters were read, so the rest can be checked: nothing or "Z"
    // passes, while "+02:00" makes the text unreadable.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) == 6) {
        std::string rest = text.substr(size_t(used));
        if (rest.empty() || rest == "Z") return FromCivil(y, mo, d, h, mi, s);
        return std::nullopt;
    }
    // Older saves wrote the month-first device format, with or without a 12-hour marker.
    char marker[3] = {0, 0, 0};
    int n = std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d %2s%n", &mo, &d, &y, &h, &mi, &s, marker, &used);
    if (n < 6) return std::nullopt;
    // Six values mean there was no marker, and the hour is then taken as a 24-hour one.
    if (n == 7) {
        bool pm = std::strcmp(marker, "PM") == 0;
        if (!pm && std::strcmp(marker, "AM") != 0) return std::nullopt;
        if (h < 1 || h > 12) return std::nullopt;
        // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM gives
        // 12 and 3 PM gives 15.
        h = (h % 12) + (pm ? 12 : 0);
    }
    return FromCivil(y, mo, d, h, mi, s);
}

// Minutes per growth step: the fruit's growth time divided by TimeChange in whole numbers, so 50
// minutes with a divisor of 4 give 12. The result is at least 1, which CatchUpOfflineProgress
// relies on when it takes a remainder by it and counts its loop down.
int PlantPotScript::StepLength() const {
    Device& d = const_cast<PlantPotScript*>(this)->device();
    int divisor = TimeChange;
    if (divisor < 1) {
        d.GetLog().Warning("Plant pot has a time change of " + std::to_string(TimeChange) + "; using 1");
        divisor = 1;
    }
    ItemsHandler* items = ItemsHandler::Instance();
    int minutes = 0;
    if (items && items->IsItem(FruitID) && size_t(FruitID.Value()) < items->GrowthTimeMinutes.size())
        minutes = int(items->GrowthTimeMinutes[size_t(FruitID.Value())]);
    int step = minutes / divisor;
    if (step < 1) {
        // A zero step would make every minute a growth step.
        d.GetLog().Warning("Plant pot step length for fruit " + std::to_string(FruitID.Value()) + " is " +
                           std::to_string(step) + " minutes; using 1");
        step = 1;
    }
    return step;
}

void PlantPotScript::OnFirstFrame() {
    if (!InNetworkGame())
        if (auto* identity = GetComponent<NetworkObject>(); identity && !identity->IsSpawned())
            gameObject().RemoveComponent(identity);
    // A visitor follows the host's writes, also when it joins after the planting.
    GrowingStage.OnValueChanged([this](const int&, const int& now) {
        if (!HasAuthority()) ShowStage(now);
    });
    FruitID.OnValueChanged([this](const int&, const int&) {
        if (!HasAuthority()) ApplyColors();
    });
    if (GrowingStage == 0) {
        ShowStage(0);
        return;
    }
    // Growth is advanced by the authority alone. Other devices draw the current values once here
    // and then follow the listeners above.
    if (!HasAuthority()) {
        ShowStage(GrowingStage);
        ApplyColors();
        return;
    }
    SwitchState(GrowingStage);
    UpdateColors();
    StartRoutine(CatchUpOfflineProgress());
}

bool PlantPotScript::PlantSeed(int cropID) {
    if (!HasAuthority()) return false;
    // Stage 0 alone is not enough: a routine still suspended in a wait would go on to grow the new
    // plant beside the new loop.
    if (GrowingStage != 0 || loopRunning_ || catchingUp_) {
        device().GetLog().Warning("Plant pot refused a planting: it is not empty");
        return false;
    }
    if (!ItemsHandler::Accept(device(), cropID, "a plant pot planting")) return false;
    FruitID = cropID;
    ApplyColors();
    UpdateColors();
    GrowingStage = 0;
    TimesHarvested = 0;
    GrowthProgress = 0;
    SwitchState(0);
    // Takes the plant from stage 0 to stage 1. This must come before the loop starts, because the
    // loop ends at once while the stage is 0.
    GrowCrop();
    SaveGrowthTime();
    StartGrowingLoop();
    return true;
}

// Plants the fruit of the packet that the host has in the sender's hand; cropId only serves the
// warning on a mismatch. The packet is used up only after PlantSeed succeeds, so a refused
// planting leaves it in the hand.
void PlantPotScript::PlantSeedServerRpc(int cropId, ServerRpcParams params) {
    CallSender sender(*this, params.SenderClientId);
    ItemHand* hand = sender.Hand();
    ItemAttributes held = hand ? hand->CarriedOnHost() : ItemAttributes{};
    if (held.itemID != ItemsHandler::kSeedPacket) {
        sender.Refuse("PlantSeedServerRpc", "the sender carries no seed packet");
        return;
    }
    if (held.seedID != cropId)
        device().GetLog().Warning(Str("[ITEMS] planting names fruit ", cropId, " but the player's seed packet holds fruit ",
                                      held.seedID));
    if (!sender.Reaches(gameObject(), "PlantSeedServerRpc")) return;
    if (PlantSeed(held.seedID)) hand->CarriedItemUsed();
}

void PlantPotScript::SwitchState(int stage) {
    // A spawned pot in a network game sends the stage to the host, which checks its range and
    // passes it on to the clients; otherwise the model is switched here.
    if (InNetworkGame() && IsSpawned())
        switchStateServerRpc(stage);
    else
        ShowStage(stage);
}

void PlantPotScript::SwitchStateServerRpc(int state) {
    if (state < 0 || state > kRipeStage) {
        device().GetLog().Warning("Plant pot refused stage " + std::to_string(state));
        return;
    }
    switchStateClientRpc(state);
}

void PlantPotScript::SwitchStateClientRpc(int state) {
    ShowStage(state);
}

void PlantPotScript::ShowStage(int stage) {
    for (auto& model : GrowthStages)
        if (model) model->SetActive(false);
    // Stage 0 shows no model at all, so the first entry of GrowthStages is never made visible.
    if (stage > 0 && size_t(stage) < GrowthStages.size() && GrowthStages[size_t(stage)])
        GrowthStages[size_t(stage)]->SetActive(true);
}

void PlantPotScript::UpdateColors() {
    if (InNetworkGame() && IsSpawned())
        updateColorsServerRpc();
    else
        ApplyColors();
}

void PlantPotScript::UpdateColorsServerRpc() {
    updateColorsClientRpc();
}

void PlantPotScript::UpdateColorsClientRpc() {
    ApplyColors();
}

void PlantPotScript::ApplyColors() {
    ItemsHandler* items = ItemsHandler::Instance();
    if (!items || !items->IsItem(FruitID)) return;
    auto id = size_t(FruitID.Value());
    // The leaf and wood tables may be shorter than the catalogue. A missing row or material leaves
    // the parts as they are.
    if (id < items->FruitLeafColor.size())
        for (auto& leaf : AllLeaves)
            if (leaf && items->FruitLeafColor[id]) leaf->SetMaterial(items->FruitLeafColor[id]);
    if (id < items->FruitWoodColor.size())
        for (auto& wood : AllWoods)
            if (wood && items->FruitWoodColor[id]) wood->SetMaterial(items->FruitWoodColor[id]);
}

// One growth step: the next stage, a fruit on a ripe plant, or an empty pot. With a MaxHarvests of
// 3, three ripe steps each hang a fruit and the fourth resets the plant.
void PlantPotScript::GrowCrop() {
    if (GrowingStage < kRipeStage) {
        GrowingStage = GrowingStage + 1;
        SwitchState(GrowingStage);
    } else if (TimesHarvested >= MaxHarvests) {
        ResetPlant();
        return;
    } else {
        SpawnFruit();
        ++TimesHarvested;
    }
    SaveGrowthTime();
}

void PlantPotScript::SpawnFruit() {
    ItemsHandler* items = ItemsHandler::Instance();
    if (!items || !items->IsItem(FruitID)) return;
    GameObject* fruit = device().Instantiate(items->ItemPrefabs[size_t(FruitID.Value())],
                                             transform().Position(), Quaternion::Identity());
    if (!fruit) return;
    GrownFruit = fruit;
    if (device().GetRandom().Range(1, kGoldenOdds + 1) == 1) {
        device().GetLog().Info("A GOLDEN fruit has spawned!!!");
        if (auto* gold = fruit->GetComponent<GoldenFruitHandler>()) gold->SetGold(true);
    }
    if (InNetworkGame()) {
        if (auto* identity = fruit->GetComponent<NetworkObject>()) identity->Spawn();
    } else {
        MakeLocal(*fruit);
    }
    // Runs parallel to FruitGrowingSpots and remembers which fruit hangs where, since a spawned
    // fruit does not become a child of its spot and the child count would miss it.
    hungAt_.resize(FruitGrowingSpots.size());
    for (size_t i = 0; i < FruitGrowingSpots.size(); ++i)
        if (SpotFree(i)) {
            pickedspot = FruitGrowingSpots[i];
            hungAt_[i] = fruit;
            break;
        }
    // Kinematic, so that gravity does not pull the fruit off its spot; ResetPlant turns this off
    // again.
    if (auto* body = fruit->GetComponent<Rigidbody>()) body->SetIsKinematic(true);
    if (!pickedspot) return;
    fruit->transform().SetPosition(pickedspot->transform().Position());
    auto* identity = fruit->GetComponent<NetworkObject>();
    // A spawned network object keeps its place at the spot; it cannot hang under a plain object.
    if (!identity || !identity->IsSpawned()) {
        fruit->transform().SetParent(&pickedspot->transform(), true);
        return;
    }
    // Hung at once on every device rather than gliding there from the pot.
    if (auto* pose = fruit->GetComponent<NetworkTransform>())
        pose->Teleport(fruit->transform().LocalPosition(), fruit->transform().LocalRotation());
}

// A spot is taken while it has a child or while its recorded fruit is within 0.05 of it. A fruit
// carried 0.2 away frees the spot, although its record stays until the next fruit overwrites it.
bool PlantPotScript::SpotFree(size_t i) const {
    const Ref<GameObject>& spot = FruitGrowingSpots[i];
    if (!spot || spot->transform().ChildCount() > 0) return false;
    if (i >= hungAt_.size() || !hungAt_[i]) return true;
    // Taken by a player: it has left the spot.
    Vector3 gap = hungAt_[i]->transform().Position() - spot->transform().Position();
    return gap.Magnitude() > 0.05f;
}

void PlantPotScript::ResetPlant() {
    for (auto& spot : FruitGrowingSpots) {
        if (!spot || spot->transform().ChildCount() == 0) continue;
        if (auto* body = spot->transform().GetChild(0)->gameObject().GetComponent<Rigidbody>())
            body->SetIsKinematic(false);
        // Detaching shortens the child list, so the first child is taken until none is left.
        while (spot->transform().ChildCount() > 0)
            spot->transform().GetChild(0)->SetParent(nullptr, true);
    }
    // Releases the fruits that hang by position only. One that a player has carried off is
    // skipped, because SpotFree finds it away from its spot.
    for (size_t i = 0; i < hungAt_.size(); ++i)
        if (hungAt_[i] && !SpotFree(i) && i < FruitGrowingSpots.size())
            if (auto* body = hungAt_[i]->GetComponent<Rigidbody>()) body->SetIsKinematic(false);
    // Cleared only after the loop above, which needs the records to tell hanging fruits from taken
    // ones.
    hungAt_.clear();
    GrowingStage = 0;
    TimesHarvested = 0;
    GrowthProgress = 0;
    SwitchState(0);
    SaveGrowthTime();
}

// Marks the moment that CatchUpOfflineProgress later counts missed minutes from. It is UTC, so a
// change of time zone does not count as growth.
void PlantPotScript::SaveGrowthTime() {
    LastGrowthTime = FormatTime(device().UtcNow());
}

void PlantPotScript::StartGrowingLoop() {
    // Two loops would both count every minute and make the plant grow twice as fast.
    if (loopRunning_) return;
    loopRunning_ = true;
    StartRoutine(GrowingLoop());
}

Routine PlantPotScript::GrowingLoop() {
    while (GrowingStage != 0) {
        co_await Wait(kMinuteSeconds);
        ++GrowthProgress;
        // Read again each minute, so a changed TimeChange takes effect without restarting the
        // loop.
        int step = StepLength();
        if (GrowthProgress >= step) {
            GrowCrop();
            // Subtracting keeps surplus minutes for a plant that goes on growing: progress 13 with
            // a step of 10 leaves 3.
            GrowthProgress -= step;
        }
    }
    loopRunning_ = false;
}

Routine PlantPotScript::CatchUpOfflineProgress() {
    catchingUp_ = true;
    if (!LastGrowthTime.empty()) {
        auto last = ParseTime(LastGrowthTime);
        if (!last) {
            // Unreadable text would otherwise freeze the pot for good: count from now instead.
            device().GetLog().Warning("Plant pot growth time \"" + LastGrowthTime +
                                      "\" is unreadable; growth counts from now");
            SaveGrowthTime();
        } else {
            // The cast drops a started minute: 10 minutes and 59 seconds count as 10.
            auto passed = std::chrono::duration_cast<std::chrono::minutes>(device().UtcNow() - *last);
            int minutesPassed = int(passed.count());
            int growthTime = StepLength();
            // Each pass replays one missed step. After 25 minutes with a step of 10 it runs twice,
            // and the remaining 5 minutes go into GrowthProgress below. It stops early once the
            // pot is empty.
            while (minutesPassed >= growthTime && GrowingStage != 0) {
                // From stage 5 on, fruits are counted against kOfflineHarvests instead of the
                // MaxHarvests that GrowCrop uses.
                if (GrowingStage <= 4)
                    GrowCrop();
                else if (TimesHarvested < kOfflineHarvests) {
                    SpawnFruit();
                    ++TimesHarvested;
                } else
                    ResetPlant();
                minutesPassed -= growthTime;
                // Spreads the replayed steps over time. The flag stays set meanwhile, so PlantSeed
                // refuses even if the pot empties during the pause.
                co_await Wait(kCatchUpPause);
            }
            GrowthProgress += minutesPassed % growthTime;
            SaveGrowthTime();
        }
    }
    catchingUp_ = false;
    // Started only after the replay, so that both routines never grow the plant together. An
    // emptied pot gets no loop until the next planting.
    if (GrowingStage != 0) StartGrowingLoop();
}

} // namespace bramble
