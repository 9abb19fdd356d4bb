#pragma once
#include "persistence/SavedObjectData.h"

namespace bramble {

class Component;
class GameObject;
class Transform;

// Puts saved field values back into a live component. For each reflected field that can be
// read back, in declaration order: the member named exactly like the field, else the first one
// whose name matches ignoring letter case. Null and empty texts leave the template's value;
// text that does not convert gives the field type's zero. Returns the number of fields set.
int RestoreFields(Component& component, const ScriptData& script);

// Restores each script record into the first component of the object with that class name.
// Records naming a kind the plot does not keep (network identity and transform, engine
// built-ins) or a component the object lacks are skipped.
void RestoreComponentData(GameObject& object, const SavedObjectData& saved);

// Matches children by index, never by name: child i takes record i's local position and
// rotation (not its scale) and its components' fields, to any depth. Extra live children keep
// their template state, extra records are ignored, and no child is created.
void RestoreChildComponents(Transform& parent, const SavedObjectData& saved);

} // namespace bramble
