#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace bramble {

// The timed events' part of the player's screen: the quest notice. The elements sit on the player's
// canvas; the feature that owns them switches them.
class TimedEventScreen : public Component {
public:
    Ref<Text> QuestNotifierText;
    BRAMBLE_FIELDS(TimedEventScreen, QuestNotifierText)

};

} // namespace bramble
