#pragma once
#include "engine/ui/UiSprite.h"
#include <string>

namespace bramble {

// What items and prompts need to know of the structure catalogue, which lives in a folder above
// this one: the catalogue implements it and publishes itself as the device's instance of it.
class StructureLabels {
public:
    virtual ~StructureLabels() = default;
    // The display name, empty for an identifier the catalogue does not hold.
    virtual std::string StructureDisplayName(int structureID) const = 0;
    // The box icon, none for an identifier the catalogue does not hold.
    virtual const UiSprite* StructureIconOf(int structureID) const = 0;
};

} // namespace bramble
