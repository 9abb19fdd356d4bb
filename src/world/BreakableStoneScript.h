#pragma once
#include "engine/core/Template.h"
#include "engine/math/Color.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include "engine/render/MeshRenderer.h"

namespace bramble {

// A stone that a laser's end wears down: it reddens, then blackens, bursts into dust and goes.
// Every device wears its own copy alike (the beam is the same everywhere); the host removes it.
class BreakableStoneScript : public NetworkedComponent {
public:
    float damageSpeed = 0.5f; // per second of beam
    float destructionThreshold = 1;
    TemplateRef destructionParticles;
    Color originalColor = Color::White();
    Ref<MeshRenderer> objectRenderer;
    float timer = 0;
    bool isCollidingWithLaser = false;
    bool particlesTriggered = false;
    // What lay inside: left where the stone stood when it bursts (none: nothing).
    TemplateRef hiddenItem;
    BRAMBLE_FIELDS(BreakableStoneScript, damageSpeed, destructionThreshold, originalColor, objectRenderer,
                   timer, isCollidingWithLaser, particlesTriggered)

    void OnFirstFrame() override;
    void OnFrame() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    // The stone's colour at a given wear.
    Color ColourAt(float damage) const;
    bool Removed() const { return removed_; }

private:
    void Burst();
    void Remove();
    void Reveal();
    bool removed_ = false;
};

} // namespace bramble

BRAMBLE_NETWORKED(BreakableStoneScript)
