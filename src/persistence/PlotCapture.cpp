/*
 * Turns a live object tree into the records of the plot save. CaptureObject starts a depth-first
 * walk in which each object writes its name, pose and kept components into its own record and then
 * descends into its children. Component values come from the reflected field table, so a field
 * missing from that table is not saved.
 */
#include "persistence/PlotCapture.h"
#include "engine/core/GameObject.h"

namespace bramble {

void AppendPrefabName(std::string& out, std::string_view objectName) {
    static constexpr std::string_view kClone = "(Clone)";
    // from is the end of the last match: "Oak(Clone)(Clone)" appends "Oak", then an empty piece,
    // then an empty tail.
    size_t from = 0;
    for (size_t at; (at = objectName.find(kClone, from)) != std::string_view::npos; from = at + kClone.size())
        out.append(objectName.substr(from, at - from));
    out.append(objectName.substr(from));
}

std::string PrefabNameOf(std::string_view objectName) {
    std::string out;
    out.reserve(objectName.size());
    AppendPrefabName(out, objectName);
    return out;
}

ScriptData CaptureComponent(const Component& component) {
    ScriptData script;
    script.scriptName = component.TypeName();
    const FieldTable& table = component.Fields();
    script.fieldValues.reserve(table.fields.size());
    for (const FieldInfo& field : table.fields)
        script.fieldValues.push_back({field.name, field.write(component)});
    return script;
}

namespace {
void CaptureInto(GameObject& object, bool topLevel, SavedObjectData& out) {
    Transform& t = object.transform();
    out.prefabName = PrefabNameOf(object.Name());
    out.position = SerializableVector3(topLevel ? t.Position() : t.LocalPosition());
    out.rotation = SerializableQuaternion(topLevel ? t.Rotation() : t.LocalRotation());
    out.scale = SerializableVector3(t.LocalScale());
    // An upper bound, since components not saved with the plot are skipped below.
    out.scriptsData.reserve(object.Components().size());
    for (const auto& c : object.Components())
        if (c->SavedWithPlot()) out.scriptsData.push_back(CaptureComponent(*c));
    // Sized once before descending, so the reference each child fills stays valid during the
    // recursion.
    out.childrenData.resize(t.Children().size());
    for (size_t i = 0; i < t.Children().size(); ++i)
        CaptureInto(t.Children()[i]->gameObject(), false, out.childrenData[i]);
}
} // namespace

SavedObjectData CaptureObject(GameObject& object, bool topLevel) {
    SavedObjectData out;
    CaptureInto(object, topLevel, out);
    return out;
}

} // namespace bramble
