/*
 * Creates the placement panel for a pending structure, keeps it above the structure on screen and
 * removes it again. SpawnUI links panel and detector both ways, because the panel's script calls
 * DeleteUI here once the placement ends.
 */
#include "building/StructureProximityDetector.h"
#include "building/BuildingHandler.h"
#include "building/CheckPlacement.h"
#include "building/StructureMoveScript.h"
#include "engine/core/Device.h"
#include "engine/render/Camera.h"
#include "presentation/EffectsHandler.h"
#include "session/Session.h"

namespace bramble {

void StructureProximityDetector::SpawnUI() {
    // One detector holds one panel at most, so a repeated call replaces the old one.
    if (instantiatedPanel) DeleteUI();
    if (Component* player = Session::Of(device()).LocalPlayer()) player_ = &player->gameObject();
    GameObject* panel = device().Instantiate(uiPanelPrefab, transform().Position(), Quaternion::Identity());
    if (!panel) return;
    EffectsHandler::ScaleUpAndAppear(panel);
    if (GameObject* canvas = device().Find("Canvas")) {
        panel->transform().SetParent(&canvas->transform(), false);
        panel->transform().SetSiblingIndex(0);
    }
    instantiatedPanel = panel;
    if (auto* script = panel->GetComponent<StructureMoveScript>()) {
        structuremovescript = script;
        script->proximitydetector = this;
    }
    BuildingHandler* handler = BuildingHandler::Instance();
    Transform* parent = transform().Parent();
    // The detector sits on a child, so the structure's placement check is looked up from the
    // parent.
    if (handler && parent)
        if (auto* check = BuildingHandler::PlacementOf(parent->gameObject()))
            check->BuildingLevel = handler->FloorEditing;
    // Positions the panel at once instead of leaving it misplaced until the next frame.
    OnFrame();
}

void StructureProximityDetector::OnFrame() {
    if (!instantiatedPanel) return;
    Camera* camera = Camera::Main(device());
    if (!camera) return;
    Vector3 p = camera->WorldToScreenPoint(transform().Position());
    // The offset is added after projection, so it does not shrink with distance: a point at (400,
    // 300) with yOffset 50 puts the panel at (400, 350).
    instantiatedPanel->transform().SetPosition({p.x, p.y + yOffset, instantiatedPanel->transform().Position().z});
}

void StructureProximityDetector::DeleteUI() {
    if (instantiatedPanel) device().Destroy(instantiatedPanel.Get());
    instantiatedPanel = nullptr;
    player_ = nullptr;
    structuremovescript = nullptr;
}

void StructureProximityDetector::resetui() {
    // Forced, so the structure is placed if it can be and deleted otherwise. The script calls back
    // into DeleteUI, which empties structuremovescript during this call.
    if (instantiatedPanel && structuremovescript) structuremovescript->OnEmptySpaceClick(true);
}

} // namespace bramble
