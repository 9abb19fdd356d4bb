#pragma once
#include "persistence/SavedObjectData.h"
#include <vector>

namespace bramble {

// The root of the plot file: every saved top-level object, in the order the save found them.
struct PlotData {
    std::vector<SavedObjectData> savedObjects;

    bool operator==(const PlotData&) const = default;
};

} // namespace bramble
