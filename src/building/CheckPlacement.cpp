/*
 * Keeps the handler's shared CanPlace flag in step with overlap triggers. Entering another
 * structure's trigger on the same floor clears the flag, and leaving one makes the handler test
 * the remaining overlaps. Both events are ignored until the plot has finished loading.
 */
#include "building/CheckPlacement.h"
#include "building/BuildLayers.h"
#include "building/BuildingHandler.h"
#include "engine/core/Device.h"
#include "engine/physics/Collider.h"
#include "persistence/PlotSaveSystem.h"

namespace bramble {

BuildingHandler* CheckPlacement::Handler() {
    // Looked up on first use and again while the reference is empty, so callers must still handle
    // null.
    if (!buildinghandler) buildinghandler = BuildingHandler::Instance();
    return buildinghandler.Get();
}

bool CheckPlacement::GameDoneLoading() const {
    PlotSaveSystem* plot = PlotSaveSystem::Instance();
    return plot && plot->LoadComplete();
}

void CheckPlacement::OnFirstFrame() {
    BuildingHandler* handler = Handler();
    if (handler && GameDoneLoading()) handler->CanPlace = true;
}

// Compares floors through the other collider's parent: with this BuildingLevel at 1, a structure
// at 1 counts and one at 0 does not.
bool CheckPlacement::SameFloorStructure(const Collider& other) const {
    if (!other.IsTrigger() || !BuildLayers::IsBuildingTag(other.Tag())) return false;
    Transform* parent = other.transform().Parent();
    // The parts of one structure (its glass beside its walls) never block it.
    if (!parent || parent == transform().Parent()) return false;
    auto* theirs = BuildingHandler::PlacementOf(parent->gameObject());
    return theirs && theirs->BuildingLevel == BuildingLevel;
}

void CheckPlacement::OnTriggerEnter(Collider& other) {
    BuildingHandler* handler = Handler();
    // Once placing is refused, further entries change nothing.
    if (!handler || !GameDoneLoading() || !handler->CanPlace) return;
    if (SameFloorStructure(other)) handler->CanPlace = false;
}

void CheckPlacement::OnTriggerExit(Collider& other) {
    BuildingHandler* handler = Handler();
    if (!handler || !GameDoneLoading() || handler->CanPlace) return;
    // Leaving one structure allows placing only when no other one on the floor is still overlapped.
    if (SameFloorStructure(other)) handler->CanPlace = !handler->PendingOverlapsStructure();
}

} // namespace bramble
