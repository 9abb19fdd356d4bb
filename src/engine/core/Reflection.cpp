#include "engine/core/Reflection.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace bramble {

std::string DescribeObject(const Object* o) {
    if (auto* g = dynamic_cast<const GameObject*>(o)) return g->Name() + " (GameObject)";
    if (auto* c = dynamic_cast<const Component*>(o))
        return c->gameObject().Name() + " (" + c->TypeName() + ")";
    return "(Object)";
}

const FieldInfo* FieldTable::Find(std::string_view name) const {
    for (const auto& f : fields)
        if (name == f.name) return &f;
    return nullptr;
}

const FieldInfo* FieldTable::FindIgnoreCase(std::string_view name) const {
    for (const auto& f : fields)
        if (TextCodec::EqualsIgnoreCase(name, f.name)) return &f;
    return nullptr;
}

} // namespace bramble
