#pragma once
#include "economy/SellPopupScript.h"
#include "events/EventManager.h"
#include "events/EventSchedule.h"
#include "events/EventSettings.h"
#include "farming/ItemsHandler.h"
#include "engine/platform/ContentFolder.h"
#include "support/GameScenario.h"
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>

namespace bramble::test {

using EventSchedule::TimePoint;
using namespace std::chrono_literals;

inline TimePoint Utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0) {
    using namespace std::chrono;
    return TimePoint(sys_days{year{y} / month{mo} / day{d}}) + hours{h} + minutes{mi};
}

// The settings every device of this build reads, as the scene does.
inline const EventSettings& BuildSettings() {
    static EventSettings s = [] {
        Log log;
        return EventSettings::Load(ContentFile("settings.json"), log);
    }();
    return s;
}

inline int DrawnIndex(TimePoint slot) {
    return EventSchedule::DrawEventIndex(slot, BuildSettings().eventOdds);
}

// The first slot from `from` that draws `index` while the slot after it draws something for which
// `next` holds.
inline TimePoint FindSlot(int index, std::function<bool(int)> next, TimePoint from = Utc(2026, 3, 1)) {
    for (TimePoint slot = EventSchedule::SlotStart(from);; slot += EventSchedule::kSlotLength)
        if (DrawnIndex(slot) == index && next(DrawnIndex(slot + EventSchedule::kSlotLength))) return slot;
}

inline bool NotABoost(int i) {
    return i != EventSchedule::kEventA && i != EventSchedule::kEventB;
}

// A minute into a slot that starts no event, followed by another such slot: nothing else is
// announced meanwhile.
inline TimePoint QuietTime() {
    static const TimePoint t =
        FindSlot(EventSchedule::kNothing, [](int next) { return next == EventSchedule::kNothing; }) +
        std::chrono::minutes(1);
    return t;
}

// A single-player game whose UTC clock is pinned and moves with game time.
struct EventGame {
    explicit EventGame(const std::filesystem::path& dir, TimePoint now, std::string name = "game")
        : game(std::make_unique<GameDevice>(dir, name)) {
        game->device().GetClock().SetFixed(now);
        // A returning player's empty plot: a first start would hold the events for the tutorial.
        if (!std::filesystem::exists(game->SaveFile())) std::ofstream(game->SaveFile()) << R"({"savedObjects": []})";
    }
    // Loads the game and waits until the events have switched on.
    bool Start() {
        game->Start();
        if (!game->UntilPlaying()) return false;
        prices = Items()->ItemValue;
        for (int i = 0; i < 600 && !Events(); ++i)
            Run(0.1);
        Run(0.25); // its first frame draws the slot
        return Events() != nullptr;
    }
    void Run(double seconds, double dt = 0.25) {
        double until = game->device().GetTime().time + seconds - 1e-6;
        while (game->device().GetTime().time < until) {
            game->device().GetClock().Advance(std::chrono::microseconds(int64_t(dt * 1e6)));
            game->device().Step(float(dt));
        }
    }
    // Runs until the clock is past t.
    void RunUntil(TimePoint t) {
        while (game->device().UtcNow() <= t)
            Run(0.25);
    }
    EventManager* Events() {
        EventManager* e = game->device().GetInstance<EventManager>();
        return e && e->IsActiveAndEnabled() ? e : nullptr;
    }
    ItemsHandler* Items() { return game->device().GetInstance<ItemsHandler>(); }
    // Puts the item in the local player's hand and sells it.
    void Sell(int item) {
        game->With([&] {
            PlayerHand* hand = game->Player()->Hand();
            if (hand->EquippedItem != PlayerHand::kEmptyHand) hand->DeleteItem();
            hand->PickUpItem(item, 0, std::nullopt, false);
            if (!popup) popup = game->device().CreateObject("TestSellPanel")->AddComponent<SellPopupScript>();
            popup->SellItem();
        });
        game->Step(1);
    }
    // An item of the rarity that sells for something.
    int ItemOfRarity(int rarity) {
        ItemsHandler* items = Items();
        for (int id = 0; id < int(items->ItemValue.size()); ++id)
            if (items->IsItem(id) && items->RarityOf(id) == rarity && items->ItemValue[size_t(id)] > 0) return id;
        return -1;
    }

    std::unique_ptr<GameDevice> game;
    std::vector<int> prices; // the catalogue's prices before any event
    SellPopupScript* popup = nullptr;
};

// One game to act in: a single player, or a host and a visitor who acts, both loaded and stepped
// together.
struct AloneOrVisiting {
    bool Start(const std::filesystem::path& dir, bool visiting, TimePoint now) {
        if (!visiting) {
            alone = std::make_unique<EventGame>(dir, now);
            user = host = alone->game.get();
            return alone->Start();
        }
        net = std::make_unique<NetworkGame>(dir);
        host = &net->AddHost();
        user = &net->AddVisitor("visitor");
        // The host has played before: on a first start the tutorial would hold its events back.
        if (!std::filesystem::exists(host->SaveFile())) std::ofstream(host->SaveFile()) << R"({"savedObjects": []})";
        if (!net->PlayTogether()) return false;
        // Both have loaded, so nothing puts a player back at the spawn meanwhile.
        for (int i = 0; i < 600 && !(host->Game()->GameDoneLoading && user->Game()->GameDoneLoading); ++i)
            net->StepAll();
        return host->Game()->GameDoneLoading && user->Game()->GameDoneLoading;
    }
    void Run(double seconds, float dt = 1.0f / 60) {
        for (int i = 0; i < int(seconds / dt + 0.5); ++i) {
            if (net)
                net->StepAll(1, dt);
            else
                alone->Run(dt, dt);
        }
    }
    std::unique_ptr<EventGame> alone;
    std::unique_ptr<NetworkGame> net;
    GameDevice* user = nullptr; // the device whose player acts
    GameDevice* host = nullptr; // the device that owns the world
};

} // namespace bramble::test
