#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include <optional>
#include <string>
#include <vector>

namespace bramble::test {

// A stand-in for a game script with one field of each kind the plot encodes.
class PotProbe : public Component {
public:
    bool isGoldPot = false;
    int FruitID = 3;
    int TimesHarvested = 0;
    float MaxScale = 1.5f;
    double Money = 20.0;
    std::string VehicleName = "template";
    std::optional<std::string> LastGrowthTime;
    Ref<GameObject> FruitPrefab;
    std::vector<int> GrowthStages{1, 2};
    BRAMBLE_FIELDS(PotProbe, isGoldPot, FruitID, TimesHarvested, MaxScale, Money, VehicleName, LastGrowthTime,
                   FruitPrefab, GrowthStages)
    bool SavedWithPlot() const override { return true; }
};

class DetectorProbe : public Component {
public:
    float yOffset = 2.0f;
    bool isHidden = true;
    BRAMBLE_FIELDS(DetectorProbe, yOffset, isHidden)
    bool SavedWithPlot() const override { return true; }
};

// No fields at all: written with an empty field map.
class RoofProbe : public Component {
    BRAMBLE_COMPONENT(RoofProbe)
    bool SavedWithPlot() const override { return true; }
};

// Plays the network identity: a kind that does not opt in, so the plot never writes or restores it.
class NetIdentityProbe : public Component {
public:
    int id = 7;
    BRAMBLE_FIELDS(NetIdentityProbe, id)
};

} // namespace bramble::test
