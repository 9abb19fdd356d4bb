/*
 * Passes the panel's button presses to BuildingHandler and takes a fresh tap outside the interface
 * as a request to place the pending structure. OnEmptySpaceClick ends the placement and removes
 * the panel; the floor buttons change the floor and then refresh which of them are shown. Without
 * a BuildingHandler the actions do nothing.
 */
#include "building/StructureMoveScript.h"
#include "building/BuildingHandler.h"
#include "building/SelectManager.h"
#include "building/StructureProximityDetector.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/ui/UiModule.h"

namespace bramble {

void StructureMoveScript::OnFirstFrame() {
    CheckFloorProperties();
}

void StructureMoveScript::OnFrame() {
    auto* input = device().GetModule<InputModule>();
    if (!input || input->TouchCount() == 0) return;
    Touch first = input->GetTouch(0);
    // Only the frame in which the first finger lands counts, so holding or dragging it places
    // nothing.
    if (first.phase != TouchPhase::Began) return;
    auto* ui = device().GetModule<UiModule>();
    if (ui && ui->IsPointerOverUI(first.fingerId)) return;
    OnEmptySpaceClick(false);
}

void StructureMoveScript::rotate() {
    if (BuildingHandler* h = BuildingHandler::Instance()) h->RotateObject();
}

void StructureMoveScript::Moving() {
    if (BuildingHandler* h = BuildingHandler::Instance()) h->HoldingDownMove = true;
}

void StructureMoveScript::StopMoving() {
    if (BuildingHandler* h = BuildingHandler::Instance()) h->HoldingDownMove = false;
}

void StructureMoveScript::BuildUP() {
    if (BuildingHandler* h = BuildingHandler::Instance()) h->BuildUpwards();
    CheckFloorProperties();
}

void StructureMoveScript::BuildDOWN() {
    if (BuildingHandler* h = BuildingHandler::Instance()) h->BuildDownwards();
    CheckFloorProperties();
}

// A tap passes false, so a structure that cannot be placed stays pending with its panel. With true
// it is deleted instead.
void StructureMoveScript::OnEmptySpaceClick(bool forced) {
    BuildingHandler* h = BuildingHandler::Instance();
    if (!h) return;
    if (h->CanPlace) {
        h->PlaceObject();
        if (SelectManager* select = h->selectmanager.Get()) select->IsPlayerAlreadyMovingStructure = false;
    } else if (forced) {
        h->DeleteCurrentObject();
    } else {
        return;
    }
    if (StructureProximityDetector* detector = proximitydetector.Get()) detector->DeleteUI();
    // DeleteUI may already have destroyed this panel; the check avoids a second destroy, yet still
    // removes a panel that has no detector.
    if (!gameObject().IsBeingDestroyed()) device().Destroy(&gameObject());
}

void StructureMoveScript::CheckFloorProperties() {
    BuildingHandler* h = BuildingHandler::Instance();
    // Both are hidden first, then shown where a floor remains: with MaxFloor 2, floor 0 shows up,
    // floor 1 both and floor 2 down.
    if (DownButton) DownButton->SetActive(false);
    if (UpButton) UpButton->SetActive(false);
    if (!h) return;
    if (h->FloorEditing != 0 && DownButton) DownButton->SetActive(true);
    if (h->FloorEditing != h->MaxFloor && UpButton) UpButton->SetActive(true);
}

} // namespace bramble
