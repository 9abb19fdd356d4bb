#pragma once
#include "engine/core/GameObject.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"

namespace bramble {

class GameObject;

// A wild plant: grows one fruit of a fixed kind at a time, in visible steps, hangs it ripe,
// and starts over once the fruit is taken or has rotted. Runs only on the world's owner.
class PlantScript : public NetworkedComponent {
public:
    static constexpr int kGoldenOdds = 999;
    static constexpr double kStepSeconds = 10.0;

    int FruitToSpawn = 0;
    int GrowthProgress = 0;
    int GrowthTime = 60;
    Ref<GameObject> GrowingFruit;
    float MaxScale = 0;
    bool Instantiating = false;
    BRAMBLE_FIELDS(PlantScript, FruitToSpawn, GrowthProgress, GrowthTime, GrowingFruit, MaxScale,
                   Instantiating)
    bool SavedWithPlot() const override { return true; }

    void OnFirstFrame() override;

    // The hanging fruit once ripe, none before.
    GameObject* HangingFruit() const;
    // One in 999 fruit is golden, drawn from the device's random source.
    static bool DrawGolden(Device& device);

private:
    Routine Life();
    Routine StartGrowing();
    Routine Ripen();
    bool networked_ = false;
    bool FirstGrow = true;
    Ref<GameObject> hanging_;
};

} // namespace bramble

BRAMBLE_NETWORKED(PlantScript)
