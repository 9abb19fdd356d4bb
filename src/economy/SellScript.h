#pragma once
#include "engine/core/GameObject.h"

namespace bramble {

// Marks the sell point's object.
class SellScript : public Component {
    BRAMBLE_COMPONENT(SellScript)

public:
};

} // namespace bramble
