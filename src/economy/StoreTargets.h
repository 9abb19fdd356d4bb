#pragma once
#include <string>

namespace bramble {

// What the store pedestals reach in the subsystems above them, found in the scene by these
// interfaces: build mode (its floor limit and whether it is on) and the structure catalogue's names.
class BuildModeTarget {
public:
    virtual ~BuildModeTarget() = default;
    // One more buildable floor, stored under "MaxFloor".
    virtual void IncreaseFloorLimit() = 0;
    virtual bool IsBuilding() const = 0;
};

class StructureNames {
public:
    virtual ~StructureNames() = default;
    // The catalogue's name of a structure; empty when it has none.
    virtual std::string StructureName(int structureID) const = 0;
};

} // namespace bramble
