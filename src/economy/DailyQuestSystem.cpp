/*
 * Runs the daily sales quest: counts sales, pays the reward once per UTC day and keeps the
 * player's quest widgets up to date. The first frame loads the stored values, settles whether a
 * new day has begun and only then looks for the screen. After that, each sale raises and saves the
 * progress, while the frame update watches for a change of day and redraws the countdown. The
 * quest runs without a screen too: the drawing methods skip missing widgets, and BindScreen draws
 * everything once a screen turns up.
 */
#include "economy/DailyQuestSystem.h"
#include "economy/DailyQuestScreen.h"
#include "engine/core/Device.h"
#include "persistence/MoneyPreference.h"
#include "player/PlayerHandler.h"
#include <algorithm>
#include <cstdio>

namespace bramble {

using namespace std::chrono;
using TimePoint = UtcDate::TimePoint;

namespace {
void SetActive(const Ref<GameObject>& g, bool on) {
    if (g) g->SetActive(on);
}
} // namespace

DailyQuestSystem* DailyQuestSystem::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<DailyQuestSystem>() : nullptr;
}

// A second instance destroys its own game object and leaves the first one registered. The survivor
// is registered under both types, so it can also be looked up as DailyQuestActions.
void DailyQuestSystem::OnCreate() {
    DailyQuestSystem* current = device().GetInstance<DailyQuestSystem>();
    if (current && current != this) {
        device().Destroy(&gameObject());
        return;
    }
    device().SetInstance<DailyQuestSystem>(this);
    device().SetInstance<DailyQuestActions>(this);
}

void DailyQuestSystem::OnDestroy() {
    device().ClearInstance<DailyQuestSystem>(this);
    device().ClearInstance<DailyQuestActions>(this);
}

// Loading must come first: UpdateQuestStatus may save Streak and DailyQuestProgress, and would
// otherwise overwrite the stored values with the defaults. The reward follows the status check
// because that check can reset the streak.
void DailyQuestSystem::OnFirstFrame() {
    LoadProgress();
    UpdateQuestStatus();
    QuestReward = RewardFor(Streak);
    started_ = true;
    BindScreen();
}

void DailyQuestSystem::OnFrame() {
    if (!started_) return;
    // The reference is tested beside the raw pointer, so the screen is looked up again when the
    // reference no longer holds.
    if (!screen_ || !screenRef_) BindScreen();
    // A game left running across UTC midnight starts the new day then, not at the next start.
    if (UtcDate::DayOf(GetServerTime()) != UtcDate::DayOf(lastQuestDate)) {
        UpdateQuestStatus();
        ShowAll();
    }
    UpdateCountdown();
}

UtcDate::TimePoint DailyQuestSystem::GetServerTime() const {
    return device().UtcNow();
}

// Streak 0 gives 5, streak 3 gives 11 and streak 47 gives 99; streak 48 would give 101 and is held
// at 100. The sum is done in long long so that a huge stored streak cannot overflow before the cap
// applies.
int DailyQuestSystem::RewardFor(int streak) {
    long long reward = 5 + 2LL * std::max(streak, 0);
    return reward >= kRewardCap ? kRewardCap : int(reward);
}

void DailyQuestSystem::ItemSold(int, int) {
    IncrementProgress();
}

void DailyQuestSystem::LoadProgress() {
    Preferences& prefs = device().Prefs();
    Streak = prefs.GetInt(kStreakKey, 0);
    DailyQuestProgress = prefs.GetInt(kProgressKey, 0);
    if (prefs.HasKey(kDateKey)) {
        if (auto t = UtcDate::ParseDateTimeText(prefs.GetString(kDateKey)))
            lastQuestDate = *t;
        else
            device().GetLog().Warning("daily quest: \"LastQuestDate\" is not a date; today starts the quest anew");
    }
}

bool DailyQuestSystem::SaveProgress() {
    Preferences& prefs = device().Prefs();
    prefs.SetInt(kStreakKey, Streak);
    prefs.SetInt(kProgressKey, DailyQuestProgress);
    prefs.SetString(kDateKey, UtcDate::DateTimeText(lastQuestDate));
    return prefs.Flush();
}

// Compares the stored date with the current UTC day. If the last date was the 10th, a call on the
// 10th only refreshes the time left, a call on the 11th clears the progress but keeps the streak,
// and a call on the 12th clears both. Without a readable date, today is simply stored.
void DailyQuestSystem::UpdateQuestStatus() {
    Preferences& prefs = device().Prefs();
    TimePoint now = GetServerTime();
    TimePoint tomorrow = UtcDate::NextMidnight(now);
    std::optional<TimePoint> last =
        prefs.HasKey(kDateKey) ? UtcDate::ParseDateTimeText(prefs.GetString(kDateKey)) : std::nullopt;
    if (last) {
        lastQuestDate = *last;
        if (UtcDate::DayOf(*last) == UtcDate::DayOf(now)) {
            timeUntilDayEnds = tomorrow - now;
            return;
        }
        if (UtcDate::DayOf(*last) + days{1} < UtcDate::DayOf(now)) {
            Streak = 0;
            ShowStreak();
        }
        DailyQuestProgress = 0;
        // Removed before SaveProgress below, so its flush covers the reopened claim together with
        // the new date and the cleared progress.
        prefs.DeleteKey(kClaimedKey);
        ShowProgress();
    }
    // OnFrame compares against this date, so setting it to now stops the day change from running
    // again on the next frame.
    lastQuestDate = now;
    SaveProgress();
    timeUntilDayEnds = tomorrow - now;
}

void DailyQuestSystem::IncrementProgress() {
    ++DailyQuestProgress;
    ShowProgress();
    SaveProgress();
}

void DailyQuestSystem::ClaimReward() {
    // The fifth sale is the first to pass, since 5 is above 4.
    if (DailyQuestProgress <= 4) return;
    Preferences& prefs = device().Prefs();
    // The hidden claim box is the usual guard; the stored flag also stops any other way in.
    if (prefs.HasKey(kClaimedKey)) return;
    PlayerHandler* player = PlayerHandler::Instance();
    // Leaves before anything has changed, so the claim can be tried again once the player exists.
    if (!player) return;
    // Pays the amount set for the streak before this claim. At streak 3 the player gets 11; the
    // streak then becomes 4, and ApplyRewardRule at the end sets 13 for the next claim.
    player->EarnMoney(QuestReward);
    device().GetLog().Info("Reward claimed!");
    ++Streak;
    ShowStreak();
    if (screen_) SetActive(screen_->ClaimBox, false);
    prefs.SetInt(kClaimedKey, 1);
    // The money, the streak and the claim flag reach the disk in one flush: a kill can never keep
    // the flag without the money, nor the money without the flag.
    prefs.SetString(MoneyPreference::kKey, MoneyPreference::Format(player->Money));
    if (!SaveProgress())
        device().GetLog().Warning("daily quest: the claim is kept in memory and saved with the next save");
    ApplyRewardRule();
}

void DailyQuestSystem::UpdateCountdown() {
    TimePoint now = GetServerTime();
    timeUntilDayEnds = UtcDate::NextMidnight(now) - now;
    if (screen_ && screen_->TimerText) screen_->TimerText->text = CountdownText(timeUntilDayEnds);
}

// Cuts to whole seconds and treats a negative time as 0. For example, 3725 seconds become "1 hr, 2
// min, 5 sec", and exactly 60 become "1 min, 0 sec".
std::string DailyQuestSystem::CountdownText(system_clock::duration left) {
    long long total = duration_cast<seconds>(left).count();
    if (total < 0) total = 0;
    char buf[64];
    if (total >= 3600)
        std::snprintf(buf, sizeof buf, "%lld hr, %lld min, %lld sec", total / 3600, total / 60 % 60, total % 60);
    else if (total >= 60)
        std::snprintf(buf, sizeof buf, "%lld min, %lld sec", total / 60, total % 60);
    else
        std::snprintf(buf, sizeof buf, "%lld sec", total);
    return buf;
}

void DailyQuestSystem::BindScreen() {
    PlayerHandler* player = PlayerHandler::Instance();
    DailyQuestScreen* screen = player ? player->GetComponent<DailyQuestScreen>() : nullptr;
    if (!screen) {
        screen_ = nullptr;
        return;
    }
    // The same screen is not set up twice, which makes repeated calls harmless.
    if (screen == screen_ && screenRef_) return;
    screen_ = screen;
    screenRef_ = screen;
    ShowAll();
    SetActive(screen_->ClaimBox, !device().Prefs().HasKey(kClaimedKey));
}

void DailyQuestSystem::ShowAll() {
    if (!screen_) return;
    ShowStreak();
    // The lock is closed before ShowProgress runs, because that method only ever opens it. In the
    // other order, a finished quest would appear locked.
    SetActive(screen_->RewardLock, true);
    SetActive(screen_->ClaimBox, !device().Prefs().HasKey(kClaimedKey));
    ShowProgress();
    ApplyRewardRule();
}

void DailyQuestSystem::ShowStreak() {
    if (screen_ && screen_->StreakText) screen_->StreakText->text = std::to_string(Streak);
}

void DailyQuestSystem::ShowProgress() {
    if (!screen_) return;
    if (screen_->ProgressText) screen_->ProgressText->text = std::to_string(DailyQuestProgress) + "/5";
    if (DailyQuestProgress > 4) {
        if (screen_->CountdownImage) screen_->CountdownImage->fillAmount = 1;
        SetActive(screen_->RewardLock, false);
    } else if (screen_->CountdownImage) {
        // Three sales fill 0.6 of the image.
        screen_->CountdownImage->fillAmount = float(std::max(DailyQuestProgress, 0)) / 5.0f;
    }
}

void DailyQuestSystem::ApplyRewardRule() {
    // Worked out before the screen check, so the amount to pay is right even when no screen is
    // bound.
    QuestReward = RewardFor(Streak);
    if (!screen_) return;
    if (screen_->IncreaseNotifyText)
        screen_->IncreaseNotifyText->text = QuestReward >= kRewardCap ? "Max reached!" : "+2 every day";
    if (screen_->RewardText) screen_->RewardText->text = std::to_string(QuestReward);
}

} // namespace bramble
