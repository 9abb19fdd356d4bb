#include "engine/core/Device.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "player/FetchCorrectPlayer.h"
#include "player/PlayerHandler.h"

namespace bramble {

namespace {

Vector3 Flat(Vector3 v) {
    v.y = 0;
    float length = v.Magnitude();
    return length > 0.00001f ? v / length : Vector3{};
}

Vector3 Normalised(Vector3 v) {
    float length = v.Magnitude();
    return length > 0.00001f ? v / length : Vector3{};
}

// Driving and the held item belong to their own files of PlayerHandler; the walking code uses
// them as soon as they exist.
template <class P> void EndDriving(P& p) {
    if constexpr (requires { p.ExitVehicle(); })
        if (p.IsDriving) p.ExitVehicle();
}
template <class P> void DropHeld(P& p) {
    if constexpr (requires { p.DropItem(); })
        if (p.EquippedItem != P::kEmptyHand) p.DropItem();
}
template <class P> void VehicleStep(P& p) {
    if constexpr (requires { p.DrivingTick(); })
        if (p.IsDriving) p.DrivingTick();
}

} // namespace

void PlayerHandler::LaunchPlayer(float launchForce) {
    playerVelocity.y = launchForce;
    isLaunched = true;
}

Vector3 PlayerHandler::SpawnPosition() const {
    if (spawnPlace_) return *spawnPlace_;
    FetchCorrectPlayer* fetcher = FetchCorrectPlayer::Instance();
    return fetcher && fetcher->PlayerSpawnpoint ? fetcher->PlayerSpawnpoint->transform().Position()
                                                : transform().Position();
}

void PlayerHandler::Drown() {
    EndDriving(*this);
    DropHeld(*this);
    transform().SetPosition(SpawnPosition());
}

void PlayerHandler::OnControllerHit(const ControllerColliderHit& hit) {
    if (!hit.collider) return;
    GameObject& other = hit.collider->gameObject();
    if (other.CompareTag("Water")) Drown();
    if (other.CompareTag("LaunchPad")) LaunchPlayer(kLaunchPadSpeed);
    if (other.CompareTag("MegaLaunchPad")) LaunchPlayer(kMegaLaunchPadSpeed);
}

void PlayerHandler::MovementTick() {
    // Other users' copies are moved by the network; only this device's player walks.
    if (Instance() != this || !characterController) return;
    float dt = device().GetTime().deltaTime;

    isGrounded = characterController->IsGrounded();
    if (isGrounded && playerVelocity.y < 0 && !isLaunched) playerVelocity.y = 0;

    Vector3 forward, right;
    if (Camera* cam = Camera::Main(device())) {
        forward = Flat(cam->transform().Forward());
        right = Flat(cam->transform().Right());
    }
    Vector2 stick = joystick ? joystick->joystickvector : Vector2{};
    Vector3 move = Normalised(forward * stick.y + right * stick.x);

    if (stick.SqrMagnitude() < 1e-10f) {
        if (PlayerAnimator) PlayerAnimator->SetInteger("PlayerState", 0);
        if (soundhandler && soundhandler->IsPlayerMoving) soundhandler->IsPlayerMoving = false;
    } else {
        if (PlayerAnimator) PlayerAnimator->SetInteger("PlayerState", 1);
        if (soundhandler && !soundhandler->IsPlayerMoving) {
            StartRoutine(soundhandler->Playermovingsfx());
            soundhandler->IsPlayerMoving = true;
        }
        characterController->Move(move * MovementSpeed * dt);
        if (move.SqrMagnitude() > 0) {
            Quaternion facing = Quaternion::LookRotation(move, Vector3::Up());
            transform().SetRotation(Quaternion::Slerp(transform().Rotation(), facing, dt * 10.0f));
        }
    }

    if (!isGrounded || isLaunched) playerVelocity.y += dt * (Physics::Gravity(device()).y * kGravityFactor);
    characterController->Move(playerVelocity * dt);

    VehicleStep(*this);

    if (isGrounded && isLaunched) isLaunched = false;
}

} // namespace bramble
