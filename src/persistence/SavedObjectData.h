#pragma once
#include "persistence/ScriptData.h"
#include "persistence/SerializableQuaternion.h"
#include "persistence/SerializableVector3.h"
#include <string>
#include <vector>

namespace bramble {

// One saved object: its template (or child) name, its transform, its components' fields and its
// children, to any depth. Top-level records hold world poses, children local ones.
struct SavedObjectData {
    std::string prefabName;
    SerializableVector3 position;
    SerializableQuaternion rotation;
    SerializableVector3 scale{1, 1, 1};
    std::vector<ScriptData> scriptsData;
    std::vector<SavedObjectData> childrenData;

    bool operator==(const SavedObjectData&) const = default;
};

} // namespace bramble
