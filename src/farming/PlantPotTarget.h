#pragma once

namespace bramble {

// What the planting prompt needs of a plant pot; prompts sit above farming and act on pots
// through this (tests put a fake behind it).
class PlantPotTarget {
public:
    virtual ~PlantPotTarget() = default;
    virtual int GrowingStageNow() const = 0;
    virtual int GrowingFruitID() const = 0;
    virtual void PlantSeedSinglePlayer(int fruitID) = 0;
    virtual void PlantSeedNetworked(int fruitID) = 0;
};

} // namespace bramble
