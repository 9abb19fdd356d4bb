#pragma once
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace bramble {

class PlantPotProximityDetector;

// The panel over a plant pot: plant the held seed, or show what is growing.
class PlantPotPopup : public Component {
public:
    Ref<Component> associatedpot; // a PlantPotTarget
    int plantID = 0;
    Ref<PlantPotProximityDetector> plantprox;
    Ref<Text> MainText;
    BRAMBLE_FIELDS(PlantPotPopup, associatedpot, plantID, plantprox, MainText)

    void ClickPopup();
};

} // namespace bramble
