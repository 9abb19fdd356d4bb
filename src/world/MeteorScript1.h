#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"
#include <vector>

namespace bramble {

// The meteor the altar calls down: it falls, lands, leaves loot on its spots, stays fifteen
// minutes and goes, and the altar is ready again.
class MeteorScript1 : public Component {
public:
    static constexpr float kFallSeconds = 30;
    static constexpr float kLandSeconds = 3.05f;
    static constexpr float kStaySeconds = 900;
    static constexpr float kDespawnSeconds = 10;
    static constexpr int kGoldenDraw = 5; // of 1..999

    Ref<Animator> animator;
    std::vector<Ref<GameObject>> LootSpawnSpots;
    std::vector<TemplateRef> PotentialLoot; // an empty name leaves its spot bare
    BRAMBLE_FIELDS(MeteorScript1, animator, LootSpawnSpots, PotentialLoot)

    // One meteor at a time: the altar cools down until this one has gone.
    void OnFirstFrame() override {
        ShowAltarCooling(true);
        StartRoutine(Land());
    }

    Routine Land();
    void SpawnLoot();

private:
    void ShowAltarCooling(bool cooling);
};

} // namespace bramble
