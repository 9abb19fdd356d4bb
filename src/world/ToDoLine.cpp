#include "world/ToDoLine.h"
#include "engine/core/Device.h"
#include "player/PlayerHandler.h"

namespace bramble {

void ToDoLine::OnFirstFrame() {
    if (PlayerHandler* player = PlayerHandler::Instance()) startPoint = &player->gameObject();
    if (!lineRenderer) lineRenderer = GetComponent<LineRenderer>();
    SetPoints();
}

void ToDoLine::OnFrame() {
    // In a network game the local player arrives after the line's first frame.
    if (!startPoint)
        if (PlayerHandler* player = PlayerHandler::Instance()) startPoint = &player->gameObject();
    textureOffset -= device().GetTime().deltaTime * animationSpeed;
    // The ribbon measures its texture in scene units, so it repeats once per unit of any length.
    if (lineRenderer) lineRenderer->textureOffset = {textureOffset, 0};
    SetPoints();
}

void ToDoLine::SetPoints() {
    if (!lineRenderer) return;
    if (!startPoint || !endPoint) {
        lineRenderer->positions.clear();
        return;
    }
    Vector3 up{0, lift, 0};
    lineRenderer->SetPositions({startPoint->transform().Position() + up, endPoint->transform().Position() + up});
}

} // namespace bramble
