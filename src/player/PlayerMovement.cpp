/*
 * Turns the joystick and the camera's heading into motion of the local player's body. MovementTick
 * lets only this device's own player through, Walk then turns and moves it, and the footstep sound
 * and the driving step follow. playerVelocity, isGrounded and isLaunched carry the vertical motion
 * from one tick to the next, and launch pads write into it from the collision callback.
 */
#include "player/PlayerMovement.h"
#include "engine/core/Device.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "player/PlayerHandler.h"

namespace bramble {

namespace {

// Drops the height before normalising, so (3, 4, 0) becomes (1, 0, 0). A vector pointing straight
// up or down gives zero instead of a division by almost nothing.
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

Vector3 PlayerMovement::WishDirection(Device& device, Vector2 stick) {
    Vector3 forward, right;
    if (Camera* cam = Camera::Main(device)) {
        forward = Flat(cam->transform().Forward());
        right = Flat(cam->transform().Right());
    }
    // Normalising makes a diagonal (1, 1) no faster than (1, 0), and a half-pushed stick as fast
    // as a full one.
    return Normalised(forward * stick.y + right * stick.x);
}

Vector3 PlayerMovement::WishDirection() const {
    return WishDirection(device(), joystick ? joystick->joystickvector : Vector2{});
}

PlayerHandler* PlayerMovement::Player() const {
    return GetComponent<PlayerHandler>();
}

void PlayerMovement::LaunchPlayer(float launchForce) {
    // Replaces the vertical speed rather than adding to it, so a fast fall does not weaken the
    // launch.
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

bool PlayerMovement::Walk(Device& device, const Body& body, Vector2 stick, Vector3& velocity, bool& grounded,
                          bool launched) {
    float dt = device.GetTime().deltaTime;
    grounded = body.controller.IsGrounded();
    // Clears the fall speed on landing; otherwise it would carry over into the next drop.
    if (grounded && velocity.y < 0 && !launched) velocity.y = 0;

    bool walking = stick.SqrMagnitude() >= 1e-10f;
    if (body.animator) body.animator->SetInteger("PlayerState", walking ? 1 : 0);
    Vector3 move{};
    if (walking) {
        move = WishDirection(device, stick);
        // The direction can be zero although the stick is pushed, for example forward with the
        // camera looking straight down; the facing is then kept.
        if (move.SqrMagnitude() > 0) {
            Quaternion facing = Quaternion::LookRotation(move, Vector3::Up());
            // Turns by a share of the remaining angle: at 60 frames per second dt * 10 is about
            // 0.17.
            body.transform.SetRotation(Quaternion::Slerp(body.transform.Rotation(), facing, dt * 10.0f));
        }
    }

    if (!grounded || launched) velocity.y += dt * (Physics::Gravity(device).y * kGravityFactor);
    // The step and the fall in one move: a second move would sweep the capsule down again.
    body.controller.Move(move * body.speed * dt + velocity * dt);
    return walking;
}

void PlayerMovement::MovementTick() {
    // Other users' copies are moved by the network; only this device's player walks.
    PlayerHandler* player = Player();
    if (!player || PlayerHandler::Instance() != player || !player->Enabled() || !player->characterController)
        return;
    Vector2 stick = joystick ? joystick->joystickvector : Vector2{};
    bool walking = Walk(device(), Body{transform(), *player->characterController, player->PlayerAnimator.Get(),
                                       MovementSpeed},
                        stick, playerVelocity, isGrounded, isLaunched);

    GameSfxManager* sound = player->soundhandler.Get();
    // Acts only when walking starts or stops, so one footstep routine is started per walk, not one
    // per tick.
    if (sound && sound->IsPlayerMoving != walking) {
        if (walking) {
            // The routine may outlast these components, so its callbacks hold Refs and test them
            // before use.
            Ref<PlayerHandler> walker(player);
            Ref<PlayerMovement> self(this);
            player->StartRoutine(sound->Playermovingsfx(GameSfxManager::Walker{
                [walker] { return walker && walker->IsDriving; },
                [self] { return self ? self->StepDelay : GameSfxManager::kDefaultStepDelay; }}));
        }
        sound->IsPlayerMoving = walking;
    }

    if (player->IsDriving) player->DrivingTick();

    // isGrounded was read before this tick's move, so the launch ends in the first tick that began
    // on the ground.
    if (isGrounded && isLaunched) isLaunched = false;
}

} // namespace bramble
