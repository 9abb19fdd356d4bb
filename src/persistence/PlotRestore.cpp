/*
 * Walks live objects and saved records in step. RestoreChildComponents sets each child's local
 * pose, has RestoreComponentData pair script records with components, then descends; RestoreFields
 * converts the texts. The parent passed in gets neither pose nor fields here, so its caller must
 * restore those.
 */
#include "persistence/PlotRestore.h"
#include "engine/core/GameObject.h"
#include <cstring>

namespace bramble {

int RestoreFields(Component& component, const ScriptData& script) {
    int restored = 0;
    for (const FieldInfo& field : component.Fields().fields) {
        if (!field.readable) continue;
        const FieldValue* member = script.Find(field.name);
        if (!member) member = script.FindIgnoreCase(field.name);
        if (!member || !member->value || member->value->empty()) continue;
        field.read(component, *member->value);
        // Counts the field whatever read made of the text, so one that fell back to zero is
        // counted too.
        ++restored;
    }
    return restored;
}

void RestoreComponentData(GameObject& object, const SavedObjectData& saved) {
    for (const ScriptData& script : saved.scriptsData) {
        Component* target = nullptr;
        // Class names must match exactly, letter case included, unlike the field names in
        // RestoreFields.
        for (const auto& c : object.Components())
            if (script.scriptName == c->TypeName()) {
                target = c.get();
                break;
            }
        if (!target || !target->SavedWithPlot()) continue;
        RestoreFields(*target, script);
    }
}

void RestoreChildComponents(Transform& parent, const SavedObjectData& saved) {
    int count = parent.ChildCount();
    for (int i = 0; i < count && size_t(i) < saved.childrenData.size(); ++i) {
        Transform* child = parent.GetChild(i);
        const SavedObjectData& record = saved.childrenData[size_t(i)];
        child->SetLocalPositionAndRotation(record.position.ToVector3(), record.rotation.ToQuaternion());
        RestoreComponentData(child->gameObject(), record);
        RestoreChildComponents(*child, record);
    }
}

} // namespace bramble
