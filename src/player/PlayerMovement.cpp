#include "player/PlayerMovement.h"
#include "engine/core/Device.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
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

} // namespace

Vector3 PlayerMovement::WishDirection() const {
    Vector3 forward, right;
    if (Camera* cam = Camera::Main(device())) {
        forward = Flat(cam->transform().Forward());
        right = Flat(cam->transform().Right());
    }
    Vector2 stick = joystick ? joystick->joystickvector : Vector2{};
    return Normalised(forward * stick.y + right * stick.x);
}

PlayerHandler* PlayerMovement::Player() const {
    return GetComponent<PlayerHandler>();
}

void PlayerMovement::LaunchPlayer(float launchForce) {
    playerVelocity.y = launchForce;
    isLaunched = true;
}

void PlayerMovement::OnControllerHit(const ControllerColliderHit& hit) {
    if (!hit.collider) return;
    GameObject& other = hit.collider->gameObject();
    if (other.CompareTag("Water"))
        if (PlayerHandler* player = Player()) player->Drown();
    if (other.CompareTag("LaunchPad")) LaunchPlayer(kLaunchPadSpeed);
    if (other.CompareTag("MegaLaunchPad")) LaunchPlayer(kMegaLaunchPadSpeed);
}

void PlayerMovement::MovementTick() {
    // Other users' copies are moved by the network; only this device's player walks.
    PlayerHandler* player = Player();
    if (!player || PlayerHandler::Instance() != player || !player->Enabled() || !player->characterController)
        return;
    CharacterController& body = *player->characterController;
    float dt = device().GetTime().deltaTime;

    isGrounded = body.IsGrounded();
    if (isGrounded && playerVelocity.y < 0 && !isLaunched) playerVelocity.y = 0;

    Vector2 stick = joystick ? joystick->joystickvector : Vector2{};
    Vector3 move = WishDirection();

    Animator* animator = player->PlayerAnimator.Get();
    GameSfxManager* sound = player->soundhandler.Get();
    if (stick.SqrMagnitude() < 1e-10f) {
        if (animator) animator->SetInteger("PlayerState", 0);
        if (sound && sound->IsPlayerMoving) sound->IsPlayerMoving = false;
    } else {
        if (animator) animator->SetInteger("PlayerState", 1);
        if (sound && !sound->IsPlayerMoving) {
            Ref<PlayerHandler> walker(player);
            Ref<PlayerMovement> self(this);
            player->StartRoutine(sound->Playermovingsfx(GameSfxManager::Walker{
                [walker] { return walker && walker->IsDriving; },
                [self] { return self ? self->StepDelay : GameSfxManager::kDefaultStepDelay; }}));
            sound->IsPlayerMoving = true;
        }
        if (move.SqrMagnitude() > 0) {
            Quaternion facing = Quaternion::LookRotation(move, Vector3::Up());
            transform().SetRotation(Quaternion::Slerp(transform().Rotation(), facing, dt * 10.0f));
        }
    }

    if (!isGrounded || isLaunched) playerVelocity.y += dt * (Physics::Gravity(device()).y * kGravityFactor);
    // The step and the fall in one move: a second move would sweep the capsule down again.
    body.Move(move * MovementSpeed * dt + playerVelocity * dt);

    if (player->IsDriving) player->DrivingTick();

    if (isGrounded && isLaunched) isLaunched = false;
}

} // namespace bramble
