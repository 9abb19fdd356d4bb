#pragma once
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include <array>

namespace bramble {

// Marks the tile grid tool's machine models; a machine takes one cell.
class Machine : public Component {
public:
    std::array<int, 2> Size{1, 1};
    BRAMBLE_FIELDS(Machine, Size)

    Machine() = default;
    explicit Machine(std::array<int, 2> size) : Size(size) {}
};

} // namespace bramble
