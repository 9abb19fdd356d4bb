#include "player/CameraScript.h"
#include "player/OrbitCameraRig.h"
#include "player/PlayerHandler.h"

namespace bramble {

void CameraScript::OnFirstFrame() {
    if (!target || hasInitializedRotation) return;
    OrbitCameraRig::InitialiseFromOffset(*this);
    OrbitCameraRig::Place(*this, transform());
}

void CameraScript::RotateCamera(float rotationX, float rotationY) {
    OrbitCameraRig::Rotate(*this, -rotationX, rotationY);
}

void CameraScript::ZoomCamera(float increment) {
    OrbitCameraRig::Zoom(*this, increment);
}

void CameraScript::OnLateTick() {
    if (!target) return;
    // A target given after the first frame starts from the offset all the same.
    if (!hasInitializedRotation) OrbitCameraRig::InitialiseFromOffset(*this);
    OrbitCameraRig::HandleInput(*this, device());
    OrbitCameraRig::CollidePass(*this, device(), drivingcollisionLayers);
    PlayerHandler* player = PlayerHandler::Instance();
    if (!player || !player->IsDriving) OrbitCameraRig::CollidePass(*this, device(), collisionLayers);
    OrbitCameraRig::Place(*this, transform());
}

} // namespace bramble
