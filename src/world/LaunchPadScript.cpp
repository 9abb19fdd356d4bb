/*
 * Gives a player who enters the trigger one single upward move.
 */
#include "world/LaunchPadScript.h"
#include "engine/core/Device.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"

namespace bramble {

void LaunchPadScript::OnTriggerEnter(Collider& other) {
    GameObject& body = other.gameObject();
    if (!body.CompareTag("Player")) return;
    auto* controller = body.GetComponent<CharacterController>();
    if (!controller) return;
    float dt = device().GetTime().deltaTime;
    Vector3 v = controller->Velocity();
    // Speeds become this frame's distances: launchForce 10 at a 0.02 s frame lifts by 0.2. The
    // sideways speed is carried on and the old vertical speed is left out.
    controller->Move({v.x * dt, launchForce * dt, v.z * dt});
}

} // namespace bramble
