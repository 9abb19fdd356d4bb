#pragma once
#include "engine/core/Component.h"

namespace bramble {

class BuildingHandler;

// On every structure, beside its overlap trigger: a structure on the same floor entering or
// leaving that trigger decides whether the pending structure may be placed.
class CheckPlacement : public Component {
public:
    int BuildingLevel = 0;
    BRAMBLE_FIELDS(CheckPlacement, BuildingLevel)
    bool SavedWithPlot() const override { return true; }

    void OnFirstFrame() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    // Whether the other collider is a structure's overlap trigger on this one's floor.
    bool SameFloorStructure(const Collider& other) const;

private:
    bool GameDoneLoading() const;
    BuildingHandler* Handler();
    Ref<BuildingHandler> buildinghandler;
};

} // namespace bramble
