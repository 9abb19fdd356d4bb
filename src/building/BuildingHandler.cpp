/*
 * Runs build mode, in which one pending structure follows the pointer, turns and changes floors
 * until it is placed or thrown away. SelectObject creates it, the physics tick stores where the
 * pointer ray lands in pos, and the frame step draws the structure towards that point. PlaceObject
 * or DeleteCurrentObject ends the mode and writes the history. A moved structure differs from a
 * new one by isFirstSpawn, and BeginMove must have stored its start for the move to be recorded.
 * Undo and Redo work from snapshots and do nothing while building.
 */
#include "building/BuildingHandler.h"
#include "building/CheckPlacement.h"
#include "building/SelectManager.h"
#include "building/StructureHandler.h"
#include "building/StructureProximityDetector.h"
#include "building/StructureSelectionScreen.h"
#include "building/BuildLayers.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/math/Mathf.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/storage/Preferences.h"
#include "farming/PaintableSurface.h"
#include "player/PlayerHand.h"
#include "player/TutorialSteps.h"
#include "session/Session.h"
#include <cmath>

namespace bramble {

namespace {

// AdjustHeight takes the lower edge of this collider as the structure's underside.
Collider* FirstTrigger(GameObject& g) {
    for (Collider* c : g.GetComponentsInChildren<Collider>(true))
        if (c->IsTrigger()) return c;
    return nullptr;
}

std::string PaintOf(GameObject& root) {
    auto* surface = root.GetComponentInChildren<PaintableSurface>(true);
    // Without a paintable surface the result is empty, which CreateStructure takes as nothing to
    // paint.
    return surface ? surface->AppliedPaint.Value().ToString() : std::string();
}

} // namespace

BuildingHandler* BuildingHandler::Instance() {
    // Null while there is no current device, so callers have to test the result.
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<BuildingHandler>() : nullptr;
}

void BuildingHandler::OnCreate() {
    BuildingHandler* current = device().GetInstance<BuildingHandler>();
    // The handler registered first stays, and a later one destroys its own object before
    // registering anything.
    if (current && current != this) {
        device().Destroy(&gameObject());
        return;
    }
    // One object answers under three types, so callers can ask for just the interface they need.
    // OnDestroy takes back the same three; an addition here needs its counterpart there.
    device().SetInstance<BuildingHandler>(this);
    device().SetInstance<BuildModeActions>(this);
    device().SetInstance<BuildModeTarget>(this);
}

void BuildingHandler::OnDestroy() {
    device().ClearInstance<BuildingHandler>(this);
    device().ClearInstance<BuildModeActions>(this);
    device().ClearInstance<BuildModeTarget>(this);
}

StructureSelectionActions* BuildingHandler::Selection() {
    SelectManager* select = selectmanager.Get();
    return select ? &select->Actions() : nullptr;
}

void BuildingHandler::OnFirstFrame() {
    CheckFloorLimit();
    // Until the pointer first meets the build surfaces, a box opens at the plot's spawn point
    // rather than at the world's origin, off the plot.
    if (GameObject* spawn = structurespawnpoint.Get()) pos = spawn->transform().Position();
    if (Toggle* t = gridToggle.Get()) {
        // Shows the stored setting without firing the change event.
        t->SetIsOnWithoutNotify(gridOn);
        // The listener may outlive this handler, so it holds a Ref and tests it instead of
        // capturing this.
        Ref<BuildingHandler> self = this;
        t->onValueChanged.AddListener([self](bool) {
            if (self) self->ToggleGrid();
        });
    }
    // The local player may not exist yet, which is why OnFrame tries again.
    HookHand();
}

bool BuildingHandler::OwnsWorld() const {
    return Session::Of(device()).OwnsTheWorld();
}

void BuildingHandler::HookHand() {
    auto* player = Session::Of(device()).LocalPlayer();
    if (!player) return;
    auto* hand = player->GetComponent<PlayerHand>();
    // A hand that already has its callback is left alone, which makes the repeated calls harmless.
    if (!hand || hand->enterBuildModeWith) return;
    Ref<BuildingHandler> self = this;
    hand->enterBuildModeWith = [self](int id) {
        if (self) self->SelectObject(id);
    };
}

float BuildingHandler::RoundTo(float v, float g) {
    // A grid size that is zero, negative or NaN, or a value that is not finite, gives the value
    // back unchanged.
    if (!(g > 0) || !std::isfinite(v)) return v;
    float r = std::fmod(v, g); // truncating: the remainder keeps the sign of v
    // With g = 2, 5.5 leaves 1.5, more than half, and becomes 6, while 4.5 leaves 0.5 and becomes
    // 4. Exactly half goes down: 5 becomes 4. A negative v has a negative remainder and takes the
    // second branch, so -5.5 becomes -4.
    return r > g / 2 ? v - r + g : v - r;
}

float BuildingHandler::EaseOutBack(float t) {
    // Gives 0 at t = 0 and 1 at t = 1 but overshoots between: at 0.5 it is about 1.088. Callers
    // must therefore interpolate unclamped, or the swing past the end is lost.
    float s = t - 1;
    return s * s * (2.70158f * s + 1.70158f) + 1;
}

CheckPlacement* BuildingHandler::PlacementOf(GameObject& structure) {
    return structure.GetComponentInChildren<CheckPlacement>(true);
}

// --- pointer and frame step ------------------------------------------------------------------

void BuildingHandler::OnPhysicsTick() {
    Camera* camera = Camera::Main(device());
    auto* input = device().GetModule<InputModule>();
    if (!camera || !input) return;
    // A touch goes before the mouse.
    Vector2 pointer = input->TouchCount() > 0 ? input->GetTouch(0).position : input->MousePosition();
    Ray ray = camera->ScreenPointToRay(pointer);
    RaycastHit h;
    // Collide lets the ray meet triggers as well. On a miss pos keeps its last value, so the
    // structure stays at the last point met instead of jumping.
    if (Physics::Raycast(device(), ray.origin, ray.direction, h, kRayLength, layerMask,
                         QueryTriggerInteraction::Collide)) {
        hit = h;
        pos = h.point;
    }
}

void BuildingHandler::OnFrame() {
    HookHand();
    if (Session::Of(device()).IsMultiplayer()) {
        // The step works on the host's state alone, so only the host asks for it; a visitor's
        // call (older peers send one each frame) is still taken, at most once a frame.
        if (IsSpawned() && OwnsWorld()) updateOnServerRpc();
    } else {
        // Without other players the step runs directly, with no server call.
        FrameStep();
    }
    // Ctrl+Z undoes and Ctrl+Shift+Z redoes. The test matches the one in Undo and Redo, which
    // refuse while building.
    if (OwnsWorld() && !isBuilding) {
        auto* input = device().GetModule<InputModule>();
        if (input && (input->GetKey(KeyCode::LeftControl) || input->GetKey(KeyCode::RightControl)) &&
            input->GetKeyDown(KeyCode::Z)) {
            if (input->GetKey(KeyCode::LeftShift) || input->GetKey(KeyCode::RightShift))
                Redo();
            else
                Undo();
        }
    }
    ShowToolbar();
}

void BuildingHandler::ShowToolbar() {
    if (!buildToolbar) return;
    bool selecting = selectmanager && selectmanager->selectedObject;
    bool shown = OwnsWorld() && (isBuilding || selecting);
    // Compared first, so SetActive is called on a change and not every frame.
    if (buildToolbar->ActiveSelf() != shown) buildToolbar->SetActive(shown);
}

void BuildingHandler::UpdateOnServerRpc() {
    // Every peer asks each frame; the pending structure moves once per host frame.
    int64_t frame = device().GetTime().frameCount;
    // When two peers ask during host frame 100, the second call ends here. Without this the
    // structure would ease twice in one frame and move faster with more peers.
    if (frame == lastStepFrame_) return;
    lastStepFrame_ = frame;
    FrameStep();
}

void BuildingHandler::FrameStep() {
    // Counts steps even when nothing is pending.
    ++stepsRun_;
    GameObject* pending = pendingObj.Get();
    if (!pending) return;
    auto* input = device().GetModule<InputModule>();
    bool rKey = input && input->GetKeyDown(KeyCode::R);
    // While the structure is not being dragged it stays put, but it can still turn and change its
    // tint.
    if (!HoldingDownMove) {
        if (rKey) RotateObject();
        UpdateMaterials();
        return;
    }
    Vector3 now = pending->transform().Position();
    // Only x and z follow the pointer here; y is kept and left to AdjustHeight. With the grid off,
    // positions still snap, to the half grid.
    Vector3 target{gridOn ? RoundToNearestGrid(pos.x) : RoundToHalfGrid(pos.x), now.y,
                   gridOn ? RoundToNearestGrid(pos.z) : RoundToHalfGrid(pos.z)};
    // A frame of 0.016 s gives 0.32, about a third of the way left. Frames of 0.05 s or more reach
    // the target at once, and the clamp prevents overshooting.
    float t = Mathf::Clamp01(device().GetTime().deltaTime / 0.05f);
    pending->transform().SetPosition(Vector3::LerpUnclamped(now, target, t));
    // The grid is set to the edited floor first, then the structure's height is matched to pos.
    CorrectFloorTileHeight();
    AdjustHeight();
    if (rKey) RotateObject();
    UpdateMaterials();
}

void BuildingHandler::AdjustHeight() {
    GameObject* pending = pendingObj.Get();
    if (!pending) return;
    Collider* floor = FirstTrigger(*pending);
    if (!floor) return;
    // With pos.y at 2 and the underside at 1.5, d is 0.5 and the structure rises by that much.
    // Differences up to 0.01 are left alone, which avoids endless tiny corrections.
    float d = pos.y - floor->GetBounds().Min().y;
    if (std::fabs(d) > 0.01f) {
        CorrectFloorTileHeight();
        pending->transform().SetPosition(pending->transform().Position() + Vector3{0, d, 0});
    }
}

// Does at once what dragging does over several frames, for callers that have coordinates instead
// of a pointer.
void BuildingHandler::PutPendingAt(float x, float z) {
    GameObject* pending = pendingObj.Get();
    if (!pending) return;
    CorrectFloorTileHeight();
    // The grid's height is the edited floor's height, so AdjustHeight sets the structure down on
    // it. Without a grid its own height is used.
    float y = GridObject ? GridObject->transform().Position().y : pending->transform().Position().y;
    // The frame step eases towards pos, so without this a dragged structure would slide back to
    // the old point. A later pointer hit overwrites it.
    pos = {x, y, z};
    Vector3 p = pending->transform().Position();
    pending->transform().SetPosition({gridOn ? RoundToNearestGrid(x) : RoundToHalfGrid(x), p.y,
                                      gridOn ? RoundToNearestGrid(z) : RoundToHalfGrid(z)});
    AdjustHeight();
    UpdateMaterials();
}

void BuildingHandler::CorrectFloorTileHeight() {
    if (!GridObject) return;
    Vector3 p = GridObject->transform().LocalPosition();
    // Computed from the floor number and not added up, so repeated calls do not drift. Floor 0 is
    // the ground height and floor 3 lies six FloorDifference above it.
    p.y = kGroundGridHeight + 2 * FloorDifference * float(FloorEditing);
    GridObject->transform().SetLocalPosition(p);
}

void BuildingHandler::UpdateMaterials() {
    GameObject* o = pendingObj.Get();
    if (!o || materials.size() < 2) return;
    // When placing is possible, an object without a renderer gives way to its nearest ancestor
    // that has one. pendingObj itself moves up too, so later calls work on that ancestor.
    if (CanPlace)
        while (o && !o->GetComponent<MeshRenderer>()) {
            Transform* parent = o->transform().Parent();
            o = parent ? &parent->gameObject() : nullptr;
            if (o) pendingObj = o;
        }
    if (!o) return;
    // Entry 0 shows that it can be placed and entry 1 that it cannot. Entry 2, the look of a
    // placed structure, is set in PlaceObject and CreateStructure.
    if (auto* r = o->GetComponent<MeshRenderer>()) r->SetMaterial(CanPlace ? materials[0] : materials[1]);
}

// Asks the physics world directly, with a box the size of each of the structure's own overlap
// triggers.
bool BuildingHandler::PendingOverlapsStructure() const {
    GameObject* pending = pendingObj.Get();
    if (!pending) return false;
    for (CheckPlacement* mine : pending->GetComponentsInChildren<CheckPlacement>(true)) {
        auto* own = mine->GetComponent<Collider>();
        if (!own || !own->IsTrigger() || !own->InWorld()) continue;
        Bounds b = own->GetBounds();
        // A hair smaller than the box, so structures that only touch do not count.
        Vector3 half = b.extents - Vector3{0.005f, 0.005f, 0.005f};
        // Extents of 0.005 or less leave no box to ask with.
        if (half.x <= 0 || half.y <= 0 || half.z <= 0) continue;
        // Only the overlap triggers can block, and they sit on the two build layers.
        const LayerMask blocking = LayerMask::Of(BuildLayers::kBuilding) | LayerMask::Of(BuildLayers::kGlassBuilding);
        for (Collider* other : Physics::OverlapBox(device(), b.center, half, Quaternion::Identity(), blocking,
                                                   QueryTriggerInteraction::Collide)) {
            // The trigger itself and other parts of the pending structure lie inside the box too
            // and must not block it.
            if (&other->gameObject() == &own->gameObject()) continue;
            if (other->transform().IsChildOf(pending->transform())) continue;
            // SameFloorStructure has the last word, so a mere overlap is not enough. One match
            // settles the answer.
            if (mine->SameFloorStructure(*other)) return true;
        }
    }
    return false;
}

// --- entering and leaving build mode ------------------------------------------------------------

void BuildingHandler::SelectObject(int index) {
    // Closes the panel of a structure still pending before pendingObj is pointed at the new one.
    if (GameObject* old = pendingObj.Get()) {
        Transform* child = old->transform().ChildCount() > 1 ? old->transform().GetChild(1) : nullptr;
        if (auto* detector = child ? child->gameObject().GetComponent<StructureProximityDetector>() : nullptr)
            detector->resetui();
    }
    StructureHandler* catalogue = structurehandler ? structurehandler.Get() : StructureHandler::Instance();
    // Must come before the array access below, which uses the index without a check of its own.
    if (!catalogue || !StructureHandler::Accept(device(), index, "a box")) return;
    isBuilding = true;
    Vector3 at = structurespawnpoint ? structurespawnpoint->transform().Position() : transform().Position();
    StructureSnapshot s;
    s.prefab = catalogue->StructurePrefab[size_t(index)].name;
    s.position = at;
    s.rotation = transform().Rotation();
    s.level = FloorEditing;
    GameObject* obj = CreateStructure(s);
    if (!obj) {
        // Taken back when nothing could be created; otherwise build mode would stay on with no
        // structure, and undo would stay blocked.
        isBuilding = false;
        return;
    }
    pendingObj = obj;
    // Marks the structure as new, and the leftovers of an earlier move are cleared so they cannot
    // end up in its history.
    isFirstSpawn = true;
    moving_.reset();
    moveStart_.reset();
    Vector3 p = obj->transform().Position();
    // Starts at the pointer's last point, snapped to the full grid even when the grid is switched
    // off.
    obj->transform().SetPosition({RoundToNearestGrid(pos.x), p.y, RoundToNearestGrid(pos.z)});
    AdjustHeight();
    ShowPanel(*obj);
    if (SelectManager* select = selectmanager.Get()) {
        select->IsPlayerAlreadyMovingStructure = true;
        if (select->selectedObject) {
            select->Deselect();
            select->selectedObject = nullptr;
        }
    }
    // Starts as blocked, so the tint shows materials[1] until CanPlace is set.
    CanPlace = false;
}

void BuildingHandler::ShowPanel(GameObject& structure) {
    Transform* child = structure.transform().ChildCount() > 1 ? structure.transform().GetChild(1) : nullptr;
    if (auto* detector = child ? child->gameObject().GetComponent<StructureProximityDetector>() : nullptr)
        detector->SpawnUI();
}

void BuildingHandler::BeginMove(GameObject& root) {
    // Call this before the structure is shifted: the snapshot is what undo returns to, and the
    // slot keeps its identity in the history.
    moving_ = history_.SlotOf(root);
    moveStart_ = Snapshot(root);
}

void BuildingHandler::PlaceObject() {
    GameObject* placed = pendingObj.Get();
    if (placed && materials.size() > 2)
        if (auto* r = placed->GetComponent<MeshRenderer>()) r->SetMaterial(materials[2]);
    if (placed) {
        BuildStep step;
        step.after = Snapshot(*placed);
        // A new structure is recorded as placed and one with a stored start as moved. One with
        // neither is put down without a history entry.
        if (isFirstSpawn) {
            step.kind = BuildStep::Kind::Place;
            step.slot = history_.SlotOf(*placed);
            history_.Record(std::move(step));
        } else if (moveStart_) {
            step.kind = BuildStep::Kind::Move;
            step.slot = moving_ ? moving_ : history_.SlotOf(*placed);
            step.before = *moveStart_;
            history_.Record(std::move(step));
        }
    }
    // Copied because the flag is reset before the hook at the end needs it.
    bool first = isFirstSpawn;
    isFirstSpawn = false;
    moveStart_.reset();
    moving_.reset();
    pendingObj = nullptr;
    isBuilding = false;
    if (TutorialSteps* tutorial = TutorialSteps::AtStep(device(), 3)) tutorial->FindFruit();
    // Last: what the hook makes of the structure may replace it.
    if (placed && first && onFirstPlaced) onFirstPlaced(*placed);
}

void BuildingHandler::DeleteCurrentObject() {
    GameObject* pending = pendingObj.Get();
    if (!pending) return;
    // A moved structure that is thrown away can be brought back by undo.
    if (!isFirstSpawn && moveStart_) {
        BuildStep step;
        step.kind = BuildStep::Kind::Delete;
        step.slot = moving_ ? moving_ : history_.SlotOf(*pending);
        // The state from before the move, so undo brings the structure back to where it stood and
        // not to where it was dragged.
        step.before = *moveStart_;
        history_.Record(std::move(step));
    }
    moveStart_.reset();
    moving_.reset();
    // Comes after recording, because SlotOf needs the object while it still exists.
    RemoveStructure(*pending);
    isBuilding = false;
}

// --- rotation and floors -------------------------------------------------------------------------

void BuildingHandler::StartStep(Step& step, GameObject& pending, std::function<void(Transform&, float)> place) {
    // At most one routine runs per kind of step. For the same structure the old ease simply stops,
    // and the new one goes on from the pose it had reached.
    if (step.routine) {
        // Another structure still stepping (it was placed mid-step) ends its step at once.
        if (step.object && step.object.Get() != &pending && step.place) step.place(step.object->transform(), 1);
        StopRoutine(step.routine);
    }
    // Object and function have to be stored before the routine starts, since EaseStep copies them
    // from the step.
    step.object = &pending;
    step.place = std::move(place);
    step.routine = StartRoutine(EaseStep(step));
}

Routine BuildingHandler::EaseStep(Step& step) {
    // Local copies, because the step's fields are overwritten when the next step begins. The Ref
    // also shows when the structure is destroyed halfway.
    Ref<GameObject> target = step.object;
    auto place = step.place;
    float elapsed = 0;
    while (elapsed < kStepSeconds) {
        if (!target) break;
        place(target->transform(), EaseOutBack(elapsed / kStepSeconds));
        co_await NextFrame();
        elapsed += device().GetTime().deltaTime;
    }
    // The last frame seldom falls exactly on the duration, so the end pose is set with exactly 1.
    if (target) place(target->transform(), 1);
    // Marks the step as finished, so the next StartStep has no routine to stop.
    step.routine = {};
}

void BuildingHandler::RotateObject() {
    GameObject* pending = pendingObj.Get();
    if (!pending) return;
    Quaternion from = pending->transform().Rotation();
    // Builds on the target of a turn still running, not on the angle shown. If rotateAmount is 90,
    // a second press while the structure stands at 40 degrees ends at 180 and not at 130, so quick
    // presses stay on right angles.
    Quaternion base = turning_.Running(pending) ? turning_.rotation : from;
    Quaternion end = turning_.rotation = base * Quaternion::AngleAxis(rotateAmount, Vector3::Up());
    StartStep(turning_, *pending, [from, end](Transform& t, float k) {
        // The exact end pose is used at 1, which keeps rounding errors from adding up over many
        // turns.
        t.SetRotation(k == 1 ? end : Quaternion::SlerpUnclamped(from, end, k));
    });
}

void BuildingHandler::BuildUpwards() {
    CanPlace = true;
    // Counted up before the level is copied to the placement check below, so both name the new
    // floor. MaxFloor is not compared here.
    ++FloorEditing;
    StepFloor(1);
    if (pendingObj)
        if (auto* check = PlacementOf(*pendingObj)) check->BuildingLevel = FloorEditing;
}

void BuildingHandler::BuildDownwards() {
    CanPlace = true;
    --FloorEditing;
    StepFloor(-1);
    if (pendingObj)
        if (auto* check = PlacementOf(*pendingObj)) check->BuildingLevel = FloorEditing;
}

void BuildingHandler::StepFloor(float direction) {
    GameObject* pending = pendingObj.Get();
    if (!pending) return;
    Vector3 from = pending->transform().Position();
    Vector3 base = lifting_.Running(pending) ? lifting_.position : from;
    // Height builds on the running step's target, x and z on the current position. With
    // FloorDifference 1.5, two quick steps up from 0 aim at 3 and then at 6, even if the structure
    // has only reached 2.
    Vector3 end = lifting_.position = {from.x, base.y + direction * 2 * FloorDifference, from.z};
    StartStep(lifting_, *pending, [from, end](Transform& t, float k) {
        t.SetPosition(k == 1 ? end : Vector3::LerpUnclamped(from, end, k));
    });
}

void BuildingHandler::CheckFloorLimit() {
    MaxFloor = device().Prefs().GetInt(kMaxFloorKey, 0);
    // A negative stored limit counts as 0.
    if (MaxFloor < 0) MaxFloor = 0;
    // Floors count from 0 but are shown from 1, so a limit of 0 reads "1".
    if (MaxFloorText) MaxFloorText->text = std::to_string(MaxFloor + 1);
}

void BuildingHandler::IncreaseFloorLimit() {
    ++MaxFloor;
    device().Prefs().SetInt(kMaxFloorKey, MaxFloor);
    // A failed write is just logged, and the raised limit still holds for this run.
    if (!device().Prefs().Flush()) device().GetLog().Warning("[BUILD] the floor limit could not be stored yet");
    if (MaxFloorText) MaxFloorText->text = std::to_string(MaxFloor + 1);
}

void BuildingHandler::ToggleGrid() {
    if (gridToggle) gridOn = gridToggle->isOn;
}

// --- selection panels ------------------------------------------------------------------------------

void BuildingHandler::ConfirmDelete() {
    SelectManager* select = selectmanager.Get();
    StructureSelectionScreen* screen = select ? select->Screen() : nullptr;
    if (!screen) return;
    // Swaps the info for the question; nothing is deleted here.
    if (screen->DeleteConfirmation) screen->DeleteConfirmation->SetActive(true);
    if (screen->MainStructureInfo) screen->MainStructureInfo->SetActive(false);
}

void BuildingHandler::NormalStructureInfo() {
    SelectManager* select = selectmanager.Get();
    StructureSelectionScreen* screen = select ? select->Screen() : nullptr;
    if (!screen) return;
    if (screen->DeleteConfirmation) screen->DeleteConfirmation->SetActive(false);
    // A visitor gets the question closed too, but the main info comes back for the world's owner
    // alone.
    if (OwnsWorld() && screen->MainStructureInfo) screen->MainStructureInfo->SetActive(true);
}

// --- structures, history ---------------------------------------------------------------------------

GameObject* BuildingHandler::CreateStructure(const StructureSnapshot& s) {
    // A snapshot may name a template this device does not have; null tells the caller that nothing
    // was built.
    if (!device().HasTemplate(s.prefab)) {
        device().GetLog().Warning(Str("[STRUCTURES] no template named ", s.prefab));
        return nullptr;
    }
    GameObject* obj = device().Instantiate(s.prefab, s.position, s.rotation);
    if (!obj) return nullptr;
    // In multiplayer the object is spawned on the network, otherwise it is made local. Level and
    // paint follow after that.
    if (Session::Of(device()).IsMultiplayer()) {
        if (auto* identity = obj->GetComponent<NetworkObject>()) identity->Spawn();
    } else {
        MakeLocal(*obj);
    }
    if (auto* check = PlacementOf(*obj)) check->BuildingLevel = s.level;
    if (!s.paint.empty())
        if (auto* surface = obj->GetComponentInChildren<PaintableSurface>(true)) surface->ApplyPaint(s.paint);
    if (materials.size() > 2)
        if (auto* r = obj->GetComponent<MeshRenderer>()) r->SetMaterial(materials[2]);
    return obj;
}

void BuildingHandler::RemoveStructure(GameObject& root) {
    device().Destroy(&root);
}

StructureSnapshot BuildingHandler::Snapshot(GameObject& root) {
    StructureSnapshot s;
    // CreateStructure looks this name up as a template, so the object's name is cleaned first.
    s.prefab = StructureHandler::CleanName(root.Name());
    s.position = root.transform().Position();
    s.rotation = root.transform().Rotation();
    if (auto* check = PlacementOf(root)) s.level = check->BuildingLevel;
    s.paint = PaintOf(root);
    return s;
}

void BuildingHandler::ApplySnapshot(GameObject& root, const StructureSnapshot& s) {
    root.transform().SetPosition(s.position);
    root.transform().SetRotation(s.rotation);
    if (auto* check = PlacementOf(root)) check->BuildingLevel = s.level;
    if (auto* surface = root.GetComponentInChildren<PaintableSurface>(true);
        surface && surface->AppliedPaint.Value().View() != s.paint)
        surface->ApplyPaint(s.paint);
}

void BuildingHandler::RecordDelete(GameObject& root) {
    BuildStep step;
    step.kind = BuildStep::Kind::Delete;
    // Has to run while the structure still exists, for both its slot and its snapshot.
    step.slot = history_.SlotOf(root);
    step.before = Snapshot(root);
    history_.Record(std::move(step));
}

void BuildingHandler::RecordPaint(GameObject& root, const std::string& before, const std::string& after) {
    BuildStep step;
    step.kind = BuildStep::Kind::Paint;
    step.slot = history_.SlotOf(root);
    step.before = Snapshot(root);
    // The earlier paint comes from the caller, because the surface may already carry the new one.
    // Apart from paint, both states are the same.
    step.before.paint = before;
    step.after = step.before;
    step.after.paint = after;
    history_.Record(std::move(step));
}

void BuildingHandler::Undo() {
    if (!OwnsWorld() || isBuilding) return;
    std::optional<BuildStep> step = history_.Undo();
    if (!step) return;
    // The slot gives the structure's present object, which may be a rebuilt one, or null when it
    // is gone.
    GameObject* obj = step->slot ? step->slot->object.Get() : nullptr;
    bool done = true;
    switch (step->kind) {
    case BuildStep::Kind::Place:
        // If the structure is already gone, the step still counts as undone.
        if (obj) RemoveStructure(*obj);
        break;
    case BuildStep::Kind::Move:
    case BuildStep::Kind::Paint:
        if (obj)
            ApplySnapshot(*obj, step->before);
        else
            done = false;
        break;
    case BuildStep::Kind::Delete:
        // An object that still exists is reused, so no second one appears.
        if (GameObject* back = obj ? obj : CreateStructure(step->before))
            step->slot->object = back;
        else
            done = false;
        break;
    }
    if (!done) device().GetLog().Warning("[BUILD] the structure to undo is gone; the step is dropped");
}

void BuildingHandler::Redo() {
    if (!OwnsWorld() || isBuilding) return;
    std::optional<BuildStep> step = history_.Redo();
    if (!step) return;
    GameObject* obj = step->slot ? step->slot->object.Get() : nullptr;
    switch (step->kind) {
    case BuildStep::Kind::Place:
        // Builds only when the structure is gone, and puts the new object in the shared slot so
        // that later steps find it.
        if (!obj)
            if (GameObject* again = CreateStructure(step->after)) step->slot->object = again;
        break;
    case BuildStep::Kind::Move:
    case BuildStep::Kind::Paint:
        // Redo takes the after state where Undo takes the before state.
        if (obj) ApplySnapshot(*obj, step->after);
        break;
    case BuildStep::Kind::Delete:
        if (obj) RemoveStructure(*obj);
        break;
    }
}

} // namespace bramble
