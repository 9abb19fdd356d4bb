#pragma once
#include "engine/core/GameObject.h"
#include <type_traits>
#include <typeinfo>

namespace bramble {

// The component of exactly the final class T on the object, as GetComponent<T> finds it, by a
// comparison of types instead of a cast: layout, drawing and pointer tests ask this of every
// element on every canvas, several times a frame.
template <class T> T* ExactComponent(const GameObject& g) {
    static_assert(std::is_final_v<T>, "only a final class has no kinds of its own to miss");
    for (const auto& c : g.Components())
        if (typeid(*c) == typeid(T) && !c->IsBeingDestroyed()) return static_cast<T*>(c.get());
    return nullptr;
}

} // namespace bramble
