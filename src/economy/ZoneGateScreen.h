#pragma once
#include "engine/core/Component.h"
#include <vector>

namespace bramble {

// What the zone gates count for the local player, set on the player template (the zones menu
// itself is the PlayerHandler's, since prompts open it).
class ZoneGateScreen : public Component {
public:
    std::vector<Ref<GameObject>> AllZoneContributables;
    BRAMBLE_FIELDS(ZoneGateScreen, AllZoneContributables)

};

} // namespace bramble
