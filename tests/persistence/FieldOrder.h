#pragma once
#include "engine/core/Reflection.h"
#include <gtest/gtest.h>
#include <string>

namespace bramble {

// Checks that the members a component lists in BRAMBLE_FIELDS are listed in the order they are
// declared (their addresses ascend), since that order is the save file's member order.
template <class T> void ExpectFieldsInDeclarationOrder(const T& instance) {
    const FieldTable& table = T::StaticFields();
    ASSERT_FALSE(table.fields.empty()) << table.typeName << " lists no fields";
    for (size_t i = 1; i < table.fields.size(); ++i) {
        const FieldInfo& before = table.fields[i - 1];
        const FieldInfo& after = table.fields[i];
        auto a = reinterpret_cast<uintptr_t>(before.address(instance));
        auto b = reinterpret_cast<uintptr_t>(after.address(instance));
        EXPECT_LT(a, b) << table.typeName << ": " << after.name << " is listed after " << before.name
                        << " but declared before it";
    }
}

template <class T> void ExpectFieldsInDeclarationOrder() {
    T instance;
    ExpectFieldsInDeclarationOrder(instance);
}

} // namespace bramble
