#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSprite.h"
#include <array>
#include <vector>

namespace bramble {

enum class StartingDirection { Up = 0, Right = 1, Down = 2, Left = 3 };

// The fruit icon of the loading screen: swings out from a centre and back, turning 45 degrees
// clockwise after every swing, and changes fruit at the start of each swing.
class LoadingScreenAnimation : public Component {
public:
    std::vector<UiSprite> PotentialIcons;
    Ref<Image> AnimatedIcon;
    Ref<GameObject> centerObject;
    float distance = 100;
    float period = 2;
    StartingDirection startingDirection = StartingDirection::Up;
    Vector2 centerPosition;
    std::array<Vector3, 8> directions{};
    int currentDirectionIndex = 0;
    float cycleTimer = 0;
    Ref<RectTransform> rectTransform;
    BRAMBLE_FIELDS(LoadingScreenAnimation, PotentialIcons, AnimatedIcon, centerObject, distance, period,
                   startingDirection, centerPosition, directions, currentDirectionIndex, cycleTimer,
                   rectTransform)

    void OnFirstFrame() override;
    void OnFrame() override;
    void RefreshFruit();
    // The eight swing directions for a first direction, turning clockwise.
    static std::array<Vector3, 8> DirectionsFrom(StartingDirection start);
};

} // namespace bramble
