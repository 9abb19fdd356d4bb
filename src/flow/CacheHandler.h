#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include <vector>

namespace bramble {

// Keeps the menu's animators referenced from one place in the scene.
class CacheHandler : public Component {
public:
    std::vector<Ref<Animator>> CacheAnimators;
    BRAMBLE_FIELDS(CacheHandler, CacheAnimators)
};

} // namespace bramble
