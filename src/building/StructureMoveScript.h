#pragma once
#include "engine/core/Component.h"

namespace bramble {

class StructureProximityDetector;

// On the placement panel: its buttons and a tap on empty screen turned into build-mode actions.
class StructureMoveScript : public Component {
public:
    Ref<StructureProximityDetector> proximitydetector;
    Ref<GameObject> DownButton;
    Ref<GameObject> UpButton;
    BRAMBLE_FIELDS(StructureMoveScript, proximitydetector, DownButton, UpButton)

    void OnFirstFrame() override;
    void OnFrame() override;
    void rotate();
    void Moving();
    void StopMoving();
    void BuildUP();
    void BuildDOWN();
    void OnEmptySpaceClick(bool forced);
    void CheckFloorProperties();
};

} // namespace bramble
