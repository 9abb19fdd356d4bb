#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace bramble {

// The daily quest's part of the player's screen: progress, timer, streak and reward. The elements sit
// on the player's canvas; the feature that owns them switches them.
class DailyQuestScreen : public Component {
public:
    Ref<Text> ProgressText;
    Ref<Text> TimerText;
    Ref<Text> StreakText;
    Ref<Text> RewardText;
    Ref<Text> IncreaseNotifyText;
    Ref<Image> CountdownImage;
    Ref<GameObject> RewardLock;
    Ref<GameObject> ClaimBox;
    BRAMBLE_FIELDS(DailyQuestScreen, ProgressText, TimerText, StreakText, RewardText, IncreaseNotifyText,
                   CountdownImage, RewardLock, ClaimBox)

};

} // namespace bramble
