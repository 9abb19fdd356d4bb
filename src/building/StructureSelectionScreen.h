#pragma once
#include "engine/core/Component.h"

namespace bramble {

// The structure selection's part of the player's screen: the delete confirmation, the structure info
// and the select and paint panels. The elements sit on the player's canvas; the feature that owns them
// switches them.
class StructureSelectionScreen : public Component {
public:
    Ref<GameObject> DeleteConfirmation;
    Ref<GameObject> MainStructureInfo;
    Ref<GameObject> selectUI;
    Ref<GameObject> paintUI;
    BRAMBLE_FIELDS(StructureSelectionScreen, DeleteConfirmation, MainStructureInfo, selectUI, paintUI)

};

} // namespace bramble
