#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/physics/CharacterController.h"
#include "engine/math/Vector3.h"
#include "player/JoystickScript.h"

namespace bramble {

class PlayerHandler;

// Walking: the camera-relative step from the joystick, turning, gravity and launches. It sits
// beside the PlayerHandler on the player's object and moves only the local player.
class PlayerMovement : public Component {
public:
    static constexpr float kLaunchPadSpeed = 40.0f;
    static constexpr float kMegaLaunchPadSpeed = 70.0f;
    static constexpr float kGravityFactor = 4.0f;

    Ref<JoystickScript> joystick;
    float MovementSpeed = 10.0f;
    Vector3 playerVelocity;
    bool isGrounded = false;
    bool isLaunched = false;
    float StepDelay = 0.25f;
    BRAMBLE_FIELDS(PlayerMovement, joystick, MovementSpeed, playerVelocity, isGrounded, isLaunched, StepDelay)

    void OnFrame() override { MovementTick(); }
    void OnControllerHit(const ControllerColliderHit& hit) override;
    // Vertical velocity = launchForce; gravity acts from the next frame even on the ground.
    void LaunchPlayer(float launchForce);
    // The camera-relative direction the joystick asks for: unit length, or zero. Walking and
    // driving both follow it.
    Vector3 WishDirection() const;
    static Vector3 WishDirection(Device& device, Vector2 stick);
    // The body's part of a frame's walk, shared with the client player variant: ground, the
    // camera-relative step, turning, gravity (the launch flag lets it act on the ground). Returns
    // whether the stick asked to walk.
    struct Body {
        Transform& transform;
        CharacterController& controller;
        Animator* animator;
        float speed;
    };
    static bool Walk(Device& device, const Body& body, Vector2 stick, Vector3& velocity, bool& grounded,
                     bool launched);
    // The walking part of the frame tick: ground, camera-relative step, turning, gravity.
    void MovementTick();

private:
    PlayerHandler* Player() const;
};

} // namespace bramble
