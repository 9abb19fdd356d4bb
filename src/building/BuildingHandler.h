#pragma once
#include "building/BuildHistory.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector3.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/ServerRpc.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Material.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include <functional>
#include "player/ScreenActionTargets.h"
#include <memory>
#include <string>
#include <vector>

namespace bramble {

class SelectManager;
class StructureHandler;
class CheckPlacement;

// Build mode: the pending structure that follows the pointer on the grid, its floors, rotation
// and overlap colours, and the placing. One per game scene; the screen's buttons and the store's
// floor pedestal reach it as the device's BuildModeActions and BuildModeTarget.
class BuildingHandler : public NetworkedComponent, public BuildModeActions, public BuildModeTarget {
public:
    static constexpr const char* kMaxFloorKey = "MaxFloor";
    static constexpr float kStepSeconds = 0.35f;
    static constexpr float kGroundGridHeight = 5.3665f;
    static constexpr float kRayLength = 1000.0f;

    static BuildingHandler* Instance();

    bool isFirstSpawn = false;
    Ref<GameObject> GridObject;
    Ref<GameObject> structurespawnpoint;
    bool isBuilding = false;
    bool HoldingDownMove = false;
    bool CanPlace = true;
    Ref<StructureHandler> structurehandler;
    Ref<SelectManager> selectmanager;
    std::vector<std::shared_ptr<Material>> materials; // allowed, refused, placed
    float gridSize = 2.0f;
    bool gridOn = true;
    Ref<Toggle> gridToggle;
    float rotateAmount = 90.0f;
    Ref<GameObject> pendingObj;
    int MaxFloor = 0;
    int FloorEditing = 0;
    float FloorDifference = 1.25f;
    Ref<Text> MaxFloorText;
    // The grid switch, floor count, undo and redo: shown in build mode and while a structure is
    // selected, never to a visitor or to a player merely standing by the plot.
    Ref<GameObject> buildToolbar;
    Vector3 pos;
    RaycastHit hit;
    LayerMask layerMask;
    BRAMBLE_FIELDS(BuildingHandler, isFirstSpawn, GridObject, structurespawnpoint, isBuilding, HoldingDownMove,
                   CanPlace, structurehandler, selectmanager, materials, gridSize, gridOn, gridToggle,
                   rotateAmount, pendingObj, MaxFloor, FloorEditing, FloorDifference, MaxFloorText, buildToolbar, pos)

    void OnCreate() override;
    void OnDestroy() override;
    void OnFirstFrame() override;
    void OnPhysicsTick() override;
    void OnFrame() override;

    // Called with a structure the first time it is placed (content that becomes something else
    // once it stands, such as a vehicle delivered in a box).
    std::function<void(GameObject&)> onFirstPlaced;

    void SelectObject(int index);
    void PlaceObject();
    void RotateObject();
    void BuildUpwards();
    void BuildDownwards();
    void CheckFloorLimit();
    void IncreaseFloorLimit() override;
    bool IsBuilding() const override { return isBuilding; }
    void ToggleGrid();
    void DeleteCurrentObject();
    void CorrectFloorTileHeight();
    void ConfirmDelete() override;
    void NormalStructureInfo() override;
    StructureSelectionActions* Selection() override;

    // Peers of every version send it each frame; the host runs the frame step at most once a frame
    // however many arrive.
    void UpdateOnServerRpc();
    ServerRpc<&BuildingHandler::UpdateOnServerRpc> updateOnServerRpc{this, 760778864u};

    float RoundToNearestGrid(float v) const { return RoundTo(v, gridSize); }
    float RoundToHalfGrid(float v) const { return RoundTo(v, gridSize * 0.25f); }
    static float RoundTo(float v, float g);
    static float EaseOutBack(float t);

    // Puts the pending structure over a point of the plot as dragging it there ends: snapped to the
    // grid in use, its floor trigger on the grid of the floor being edited.
    void PutPendingAt(float x, float z);

    // How many times the frame step ran (for the host's once-a-frame rule).
    int64_t StepsRun() const { return stepsRun_; }
    // The first CheckPlacement among an object's descendants.
    static CheckPlacement* PlacementOf(GameObject& structure);
    // Whether the pending structure's overlap colliders meet a structure on its own floor now.
    bool PendingOverlapsStructure() const;

    // --- structures as the host changes them; undo and redo go through the same paths ---
    // Builds a catalogue template where the snapshot says (spawned for everyone in a network game).
    GameObject* CreateStructure(const StructureSnapshot& s);
    // Removes a placed structure (for everyone in a network game).
    void RemoveStructure(GameObject& root);
    static StructureSnapshot Snapshot(GameObject& root);
    // Puts an existing structure where the snapshot says, with its floor and paint.
    void ApplySnapshot(GameObject& root, const StructureSnapshot& s);
    // Selection tells build mode that a move starts and that a structure was deleted or painted.
    void BeginMove(GameObject& root);
    void RecordDelete(GameObject& root);
    void RecordPaint(GameObject& root, const std::string& before, const std::string& after);
    void Undo();
    void Redo();
    const BuildHistory& History() const { return history_; }

private:
    void FrameStep();
    void ShowToolbar();
    void AdjustHeight();
    void UpdateMaterials();
    void ShowPanel(GameObject& structure);
    void EndedPending(bool placed);
    void StepFloor(float direction);
    bool OwnsWorld() const;
    void HookHand();

    BuildHistory history_;
    std::optional<StructureSnapshot> moveStart_;
    std::shared_ptr<StructureSlot> moving_;
    // The running turn and floor step of the pending structure. A step started while one runs
    // goes on from where that one was heading, so quick presses still end on whole steps.
    struct Step {
        Ref<GameObject> object;
        RoutineId routine;
        Quaternion rotation = Quaternion::Identity(); // where a turn is heading
        Vector3 position;                             // where a floor step is heading
        std::function<void(Transform&, float)> place;  // the pose at an eased fraction, 1 exactly at the end

        bool Running(const GameObject* pending) const { return routine && object.Get() == pending; }
    };
    Step turning_, lifting_;
    void StartStep(Step& step, GameObject& pending, std::function<void(Transform&, float)> place);
    Routine EaseStep(Step& step);
    int64_t lastStepFrame_ = -1;
    int64_t stepsRun_ = 0;
};

} // namespace bramble

BRAMBLE_NETWORKED(BuildingHandler)
