#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include "engine/net/Replicated.h"
#include <vector>

namespace bramble {

// The meteor the altar calls down: it falls, lands, leaves loot on its spots, stays fifteen
// minutes and goes, and the altar is ready again. In a network game the host's meteor is spawned
// for everyone; the visitors' copies follow its stage.
class MeteorScript1 : public NetworkedComponent {
public:
    static constexpr float kFallSeconds = 30;
    static constexpr float kLandSeconds = 3.05f;
    static constexpr float kStaySeconds = 900;
    static constexpr float kDespawnSeconds = 10;
    static constexpr int kGoldenDraw = 5; // of 1..999

    Ref<Animator> animator;
    std::vector<Ref<GameObject>> LootSpawnSpots;
    std::vector<TemplateRef> PotentialLoot; // an empty name leaves its spot bare
    enum Stage { kFalling = 0, kLanding = 1, kLanded = 2, kLeaving = 3 };
    Replicated<int> MeteorStage{this, "MeteorStage", kFalling};
    BRAMBLE_FIELDS(MeteorScript1, animator, LootSpawnSpots, PotentialLoot, MeteorStage)

    // One meteor at a time: the altar cools down until this one has gone.
    void OnFirstFrame() override;
    void OnDestroy() override;

    Routine Land();
    void SpawnLoot();

private:
    void ShowAltarCooling(bool cooling);
    void Announce();
    // A visitor's copy plays what the host's meteor reached.
    void Follow(int previous, int stage);
    Replicated<int>::ListenerId listener_ = 0;
    bool following_ = false;
};

} // namespace bramble

BRAMBLE_NETWORKED(MeteorScript1)
