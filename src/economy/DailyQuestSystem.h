#pragma once
#include "player/ScreenActionTargets.h"
#include "economy/SaleObserver.h"
#include "economy/UtcDate.h"
#include "engine/core/GameObject.h"
#include <chrono>
#include <string>

namespace bramble {

class DailyQuestScreen;

// The daily sales quest of this device's player: five sales a UTC day unlock a reward that grows
// with the streak of claimed days. Kept in the preferences store; nothing is replicated.
class DailyQuestSystem : public Component, public SaleObserver, public DailyQuestActions {
public:
    static constexpr const char* kStreakKey = "Streak";
    static constexpr const char* kProgressKey = "DailyQuestProgress";
    static constexpr const char* kDateKey = "LastQuestDate";
    static constexpr const char* kClaimedKey = "ClaimedDaily";
    static constexpr int kRewardCap = 100;

    static DailyQuestSystem* Instance();

    int QuestReward = 5;
    int Streak = 0;
    int DailyQuestProgress = 0;
    int RequiredQuestProgress = 5;
    UtcDate::TimePoint lastQuestDate{};
    std::chrono::system_clock::duration timeUntilDayEnds{};
    BRAMBLE_FIELDS(DailyQuestSystem, QuestReward, Streak, DailyQuestProgress, RequiredQuestProgress)

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroy() override;

    // SaleObserver: every sale counts.
    void ItemSold(int itemID, int rarity) override;

    void IncrementProgress();
    void ClaimReward() override;
    void LoadProgress();
    // False when the preferences could not be written (the values stay for the next flush).
    bool SaveProgress();
    void UpdateQuestStatus();
    void UpdateCountdown();
    UtcDate::TimePoint GetServerTime() const;

    // The countdown text for a time left.
    static std::string CountdownText(std::chrono::system_clock::duration left);
    static int RewardFor(int streak);

private:
    // Finds the local player's quest widgets once the player exists and sets them up.
    void BindScreen();
    void ShowAll();
    void ShowProgress();
    void ApplyRewardRule();
    void ShowStreak();

    DailyQuestScreen* screen_ = nullptr;
    Ref<Component> screenRef_;
    bool started_ = false;
};

} // namespace bramble
