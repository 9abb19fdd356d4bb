#include "player/ClientCameraScript.h"
#include "player/OrbitCameraRig.h"

namespace bramble {

void ClientCameraScript::OnFirstFrame() {
    if (!target || hasInitializedRotation) return;
    OrbitCameraRig::InitialiseFromOffset(*this);
    OrbitCameraRig::Place(*this, transform());
}

void ClientCameraScript::RotateCamera(float rotationX, float rotationY) {
    OrbitCameraRig::Rotate(*this, -rotationX, rotationY);
}

void ClientCameraScript::ZoomCamera(float increment) {
    OrbitCameraRig::Zoom(*this, increment);
}

void ClientCameraScript::OnLateTick() {
    if (!target) return;
    if (!hasInitializedRotation) OrbitCameraRig::InitialiseFromOffset(*this);
    OrbitCameraRig::HandleInput(*this, device());
    bool driving = associatedPlayerDriving && associatedPlayerDriving();
    OrbitCameraRig::CollidePass(*this, device(), driving ? drivingcollisionLayers : collisionLayers);
    OrbitCameraRig::Place(*this, transform());
}

} // namespace bramble
