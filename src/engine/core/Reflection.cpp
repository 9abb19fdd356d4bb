/*
 * Describes objects as readable text and looks up reflected fields by name.
 */
#include "engine/core/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace bramble {

// The dynamic type picks the form: a component whose TypeName is Door on an object named Gate
// gives "Gate (Door)".
void AppendObjectDescription(std::string& out, const Object& o) {
    if (auto* g = dynamic_cast<const GameObject*>(&o)) {
        out += g->Name();
        out += " (GameObject)";
    } else if (auto* c = dynamic_cast<const Component*>(&o)) {
        out += c->gameObject().Name();
        out += " (";
        out += c->TypeName();
        out += ')';
    } else {
        out += "(Object)";
    }
}

// Null gives the same text as an object that is neither kind.
std::string DescribeObject(const Object* o) {
    if (!o) return "(Object)";
    std::string out;
    AppendObjectDescription(out, *o);
    return out;
}

const FieldInfo* FieldTable::Find(std::string_view name) const {
    for (const auto& f : fields)
        if (name == f.name) return &f;
    return nullptr;
}

// If names differ only in case, the first declared one is found.
const FieldInfo* FieldTable::FindIgnoreCase(std::string_view name) const {
    for (const auto& f : fields)
        if (TextCodec::EqualsIgnoreCase(name, f.name)) return &f;
    return nullptr;
}

} // namespace bramble
