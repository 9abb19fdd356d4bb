#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace bramble {

// Shows "RECONNECTING…" over the game while the network game's link is being restored (this
// device's, or for a visitor the host's); the game goes on underneath.
class ReconnectNotice : public Component {
public:
    Ref<GameObject> Notice;
    BRAMBLE_FIELDS(ReconnectNotice, Notice)

    void OnFrame() override;
    bool Showing() const;

    static constexpr const char* kText = "RECONNECTING…";
};

} // namespace bramble
