/*
 * Finds a saved field by scanning the members in stored order. The returned pointer refers into
 * fieldValues, so changing that vector can invalidate it.
 */
#include "persistence/ScriptData.h"
#include "engine/core/TextCodec.h"

namespace bramble {

const FieldValue* ScriptData::Find(std::string_view name) const {
    for (const auto& f : fieldValues)
        if (f.name == name) return &f;
    return nullptr;
}

const FieldValue* ScriptData::FindIgnoreCase(std::string_view name) const {
    for (const auto& f : fieldValues)
        if (TextCodec::EqualsIgnoreCase(f.name, name)) return &f;
    return nullptr;
}

} // namespace bramble
