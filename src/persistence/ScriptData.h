#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

// One member of a component's saved fields: the field's name and its text (nullopt is JSON null).
struct FieldValue {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const FieldValue&) const = default;
};

// The saved fields of one component. Members keep the order of the file (or of the class when
// captured), so the case-insensitive fallback finds the first match as written.
struct ScriptData {
    std::string scriptName;
    std::vector<FieldValue> fieldValues;

    // The first member named exactly so, or nullptr.
    const FieldValue* Find(std::string_view name) const;
    // The first member whose name matches ignoring letter case, or nullptr.
    const FieldValue* FindIgnoreCase(std::string_view name) const;

    bool operator==(const ScriptData&) const = default;
};

} // namespace bramble
