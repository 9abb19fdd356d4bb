/*
 * Moves an icon out from a centre and back along one of eight directions. OnFirstFrame fixes the
 * centre and the direction table; OnFrame then advances cycleTimer, and each full period steps to
 * the next direction and has RefreshFruit pick a new sprite.
 */
#include "flow/LoadingScreenAnimation.h"
#include "engine/core/Device.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "presentation/EffectsHandler.h"
#include <cmath>
#include <numbers>

namespace bramble {

std::array<Vector3, 8> LoadingScreenAnimation::DirectionsFrom(StartingDirection start) {
    float base = 90;
    switch (start) {
    case StartingDirection::Up:
        base = 90;
        break;
    case StartingDirection::Right:
        base = 0;
        break;
    case StartingDirection::Down:
        base = 270;
        break;
    case StartingDirection::Left:
        base = 180;
        break;
    }
    std::array<Vector3, 8> out{};
    for (int i = 0; i < 8; ++i) {
        // Subtracting turns clockwise: Up starts at 90 degrees, then 45 gives about (0.71, 0.71)
        // and 0 gives (1, 0), which is right.
        double theta = double(base - 45.0f * float(i)) * std::numbers::pi / 180.0;
        out[size_t(i)] = Vector3{float(std::cos(theta)), float(std::sin(theta)), 0};
    }
    return out;
}

void LoadingScreenAnimation::OnFirstFrame() {
    rectTransform = GetComponent<RectTransform>();
    RectTransform* centre = nullptr;
    if (GameObject* c = centerObject.Get()) centre = c->GetComponent<RectTransform>();
    // Without a centre object the icon swings around its own starting position.
    if (centre)
        centerPosition = centre->anchoredPosition;
    else if (RectTransform* own = rectTransform.Get())
        centerPosition = own->anchoredPosition;
    directions = DirectionsFrom(startingDirection);
}

void LoadingScreenAnimation::OnFrame() {
    cycleTimer += device().GetTime().deltaTime;
    if (period > 0 && cycleTimer >= period) {
        // Keeps the surplus so swings do not drift: with period 2, a timer of 2.03 goes on from
        // 0.03.
        cycleTimer -= period;
        currentDirectionIndex = (currentDirectionIndex + 1) % 8;
        RefreshFruit();
    }
    RectTransform* own = rectTransform.Get();
    if (!own || period <= 0) return;
    const Vector3& dir = directions[size_t(currentDirectionIndex) % 8];
    // Half a sine wave: with distance 100 and period 2, the reach is 0 at the start, 100 after one
    // second and 0 again at the end. The direction thus changes at the centre, without a visible
    // jump.
    float reach = float(std::sin(std::numbers::pi * double(cycleTimer) / double(period))) * distance;
    own->anchoredPosition = Vector2{centerPosition.x + dir.x * reach, centerPosition.y + dir.y * reach};
}

void LoadingScreenAnimation::RefreshFruit() {
    Image* icon = AnimatedIcon.Get();
    if (!icon) return;
    EffectsHandler::ScaleUpAndAppear(&icon->gameObject());
    if (!PotentialIcons.empty())
        icon->sprite = PotentialIcons[size_t(device().GetRandom().Range(0, int(PotentialIcons.size())))];
}

} // namespace bramble
