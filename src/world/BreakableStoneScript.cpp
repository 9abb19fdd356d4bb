/*
 * Wears a stone down while a beam end stays inside its trigger. The trigger events only set a
 * flag; OnFrame reads it, adds to timer, recolours the stone and then moves on to the burst and
 * the removal. Wear is kept when the beam leaves, so a later hit carries on from there. In a
 * network game the item inside appears only through the host.
 */
#include "world/BreakableStoneScript.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleBurst.h"

namespace bramble {

namespace {
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlack{0, 0, 0, 1};
constexpr float kBurstAt = 0.9f;
constexpr float kDustSeconds = 3.0f;

bool IsBeamEnd(const Collider& c) {
    return c.gameObject().CompareTag("Lazer");
}
} // namespace

void BreakableStoneScript::OnFirstFrame() {
    if (!objectRenderer) objectRenderer = gameObject().GetComponentInChildren<MeshRenderer>(true);
    if (!objectRenderer || !objectRenderer->GetMaterial()) return;
    originalColor = objectRenderer->GetMaterial()->color;
    // The kit's material is shared by every stone; this one changes colour on its own.
    objectRenderer->SetMaterial(std::make_shared<Material>(*objectRenderer->GetMaterial()));
}

void BreakableStoneScript::OnTriggerEnter(Collider& other) {
    if (IsBeamEnd(other)) isCollidingWithLaser = true;
}

void BreakableStoneScript::OnTriggerExit(Collider& other) {
    if (IsBeamEnd(other)) isCollidingWithLaser = false;
}

// With a threshold of 1, damage 0.5 is halfway to red, 1 is red, 1.5 is halfway to black and 2 is
// black. A threshold of zero or less counts as 1, which avoids dividing by zero.
Color BreakableStoneScript::ColourAt(float damage) const {
    float threshold = destructionThreshold > 0 ? destructionThreshold : 1;
    if (damage < threshold) return Color::Lerp(originalColor, kRed, damage / threshold);
    return Color::Lerp(kRed, kBlack, (damage - threshold) / threshold);
}

void BreakableStoneScript::OnFrame() {
    if (!isCollidingWithLaser || removed_) return;
    timer += damageSpeed * device().GetTime().deltaTime;
    if (objectRenderer && objectRenderer->GetMaterial())
        objectRenderer->GetMaterial()->color = ColourAt(timer);
    if (timer < destructionThreshold) return;
    float threshold = destructionThreshold > 0 ? destructionThreshold : 1;
    // The blackening takes as much wear again as the reddening. At the default speed and threshold
    // the stone is red after 2 s of beam, bursts at 3.8 s and is removed at 4 s.
    float p = (timer - destructionThreshold) / threshold;
    if (p >= kBurstAt && !particlesTriggered) Burst();
    if (p >= 1) Remove();
}

void BreakableStoneScript::Burst() {
    // Set before the early returns, so an empty template or a failed instantiation is not tried
    // again each frame.
    particlesTriggered = true;
    if (destructionParticles.name.empty()) return;
    GameObject* dust =
        device().Instantiate(destructionParticles, transform().Position(), Quaternion::Identity());
    if (!dust) return;
    if (auto* burst = dust->GetComponentInChildren<ParticleBurst>(true)) burst->Play();
    device().Destroy(dust, kDustSeconds);
}

void BreakableStoneScript::Remove() {
    // A visitor's copy waits for the host's despawn, which removes it everywhere.
    if (InNetworkGame() && !IsHost()) return;
    // Stops OnFrame from getting here again and revealing a second item.
    removed_ = true;
    // Reveal reads the stone's position, so it comes before the removal.
    Reveal();
    DespawnOrDestroy(gameObject());
}

void BreakableStoneScript::Reveal() {
    if (hiddenItem.name.empty()) return;
    GameObject* item = device().Instantiate(hiddenItem, transform().Position(), Quaternion::Identity());
    if (!item || !InNetworkGame()) return;
    if (auto* identity = item->GetComponent<NetworkObject>()) identity->Spawn();
}

} // namespace bramble
