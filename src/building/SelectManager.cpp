/*
 * Turns a tap on a structure into a selection and carries out the move, delete and paint actions
 * on it. OnFrame notes where and when the pointer went down, TryTapSelection casts a ray through
 * it, and Select or SelectPaintable outlines the object hit and opens a panel on the local
 * player's screen. The selection is the object carrying the collider, so Move and Delete act on
 * its parent, the structure's root.
 */
#include "building/SelectManager.h"
#include "building/BuildLayers.h"
#include "building/BuildingHandler.h"
#include "building/CheckPlacement.h"
#include "building/StructureHandler.h"
#include "building/StructureProximityDetector.h"
#include "building/StructureSelectionScreen.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Outline.h"
#include "engine/ui/UiModule.h"
#include "farming/PaintableSurface.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "session/Session.h"

namespace bramble {

namespace {

void Hide(const Ref<GameObject>& g) {
    if (g) g->SetActive(false);
}

bool Shown(const Ref<GameObject>& g) {
    return g && g->ActiveSelf();
}

// Walks from the object itself up through its parents, so the nearest surface wins and a null
// object gives null.
PaintableSurface* SurfaceOf(GameObject* obj) {
    for (Transform* t = obj ? &obj->transform() : nullptr; t; t = t->Parent())
        if (auto* s = t->gameObject().GetComponent<PaintableSurface>()) return s;
    return nullptr;
}

} // namespace

SelectManager* SelectManager::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<SelectManager>() : nullptr;
}

void SelectManager::OnCreate() {
    // The first manager created on the device keeps the slot; a later one does not replace it.
    if (!device().GetInstance<SelectManager>()) device().SetInstance<SelectManager>(this);
}

void SelectManager::OnDestroy() {
    device().ClearInstance<SelectManager>(this);
}

StructureSelectionScreen* SelectManager::Screen() const {
    Component* player = Session::Of(device()).LocalPlayer();
    return player ? player->GetComponent<StructureSelectionScreen>() : nullptr;
}

PlayerHand* SelectManager::LocalHand() const {
    Component* player = Session::Of(device()).LocalPlayer();
    return player ? player->GetComponent<PlayerHand>() : nullptr;
}

bool SelectManager::IsPointerOverUIObject() const {
    auto* ui = device().GetModule<UiModule>();
    auto* input = device().GetModule<InputModule>();
    if (!ui) return false;
    // A touch is tested by its finger id, because the plain check further down asks about the
    // mouse pointer.
    if (input && input->TouchCount() > 0) return ui->IsPointerOverUI(input->GetTouch(0).fingerId);
    return ui->IsPointerOverUI();
}

void SelectManager::OnFrame() {
    auto* input = device().GetModule<InputModule>();
    PlayerHand* hand = LocalHand();
    if (input && hand) {
        bool touches = input->TouchCount() > 0;
        Touch first = touches ? input->GetTouch(0) : Touch{};
        Vector2 pointer = touches ? first.position : input->MousePosition();
        // Remembers the start of the press, which TryTapSelection later measures both distance and
        // duration against.
        if (input->GetMouseButtonDown(0) || (touches && first.phase == TouchPhase::Began)) {
            initialMousePosition = {pointer.x, pointer.y, 0};
            clickStartTime = float(device().GetTime().time);
        }
        bool released = input->GetMouseButtonUp(0) || (touches && first.phase == TouchPhase::Ended);
        bool tap = released && !IsPlayerAlreadyMovingStructure && hand->EquippedItem == kEmptyHand;
        // With a paint vial in hand the attempt runs on every frame while nothing is selected, so
        // a press can select before it is released. The movement and duration limits still apply.
        bool vial = hand->EquippedItem == kPaintVial && !selectedObject;
        if (tap || vial) TryTapSelection(pointer, touches);
    }
    StructureSelectionScreen* screen = Screen();
    // Forgets the selection once all three panels are hidden, whoever hid them. Deselect relies on
    // this, as it does not clear selectedObject itself.
    if (screen && !Shown(screen->DeleteConfirmation) && !Shown(screen->selectUI) && !Shown(screen->paintUI) &&
        selectedObject)
        selectedObject = nullptr;
}

void SelectManager::TryTapSelection(Vector2 pointer, bool touches) {
    (void)touches;
    if (IsPointerOverUIObject()) return;
    Vector2 start{initialMousePosition.x, initialMousePosition.y};
    // Squared lengths avoid a square root. With a limit of 10, a drag of (6, 8) gives 36 + 64 =
    // 100, which is not above 100 and still counts as a tap.
    if ((pointer - start).SqrMagnitude() > maxClickMovement * maxClickMovement) return;
    if (float(device().GetTime().time) - clickStartTime > maxClickDuration) return;
    Camera* camera = Camera::Main(device());
    if (!camera) return;
    Ray ray = camera->ScreenPointToRay(pointer);
    RaycastHit hit;
    bool found = false;
    // Layers are tried one at a time, so their order beats distance: a wall on the building layer
    // is picked even when a glass pane stands nearer to the camera. Triggers count as hits here.
    for (int layer : {BuildLayers::kBuilding, BuildLayers::kGlassBuilding, BuildLayers::kStructureSelect})
        if (Physics::Raycast(device(), ray.origin, ray.direction, hit, kRayLength, LayerMask::Of(layer),
                             QueryTriggerInteraction::Collide)) {
            found = true;
            break;
        }
    if (!found || !hit.collider) return;
    const std::string& tag = hit.collider->Tag();
    if (!BuildLayers::IsBuildingTag(tag) && tag != BuildLayers::kStructureSelectName) return;
    PlayerHand* hand = LocalHand();
    if (hand && hand->EquippedItem == kPaintVial)
        SelectPaintable(&hit.collider->gameObject());
    else
        Select(&hit.collider->gameObject());
}

void SelectManager::Outline(GameObject& obj, bool on) {
    auto* outline = obj.GetComponent<bramble::Outline>();
    // The outline component is added the first time it is switched on and then reused; switching
    // off never adds one.
    if (!outline && on) outline = obj.AddComponent<bramble::Outline>();
    if (outline) outline->SetEnabled(on);
}

void SelectManager::Select(GameObject* obj) {
    if (!obj) return;
    // In a network game only the peer that owns the world may select a structure this way.
    if (Session::Of(device()).IsMultiplayer() && !Session::Of(device()).OwnsTheWorld()) return;
    if (selectedObject.Get() == obj) return;
    // The old selection must be closed before the new one is stored, since Deselect removes the
    // outline from whatever selectedObject holds.
    if (selectedObject) Deselect();
    Outline(*obj, true);
    selectedObject = obj;
    if (BuildingHandler* h = buildinghandler.Get()) h->NormalStructureInfo();
    // The structure panel opens with its main page (the wiring the panels expect).
    if (StructureSelectionScreen* screen = Screen(); screen && screen->selectUI) screen->selectUI->SetActive(true);
}

void SelectManager::SelectPaintable(GameObject* obj) {
    // An object with no paintable surface on itself or a parent is ignored and leaves the current
    // selection as it is.
    if (!obj || !SurfaceOf(obj) || selectedObject.Get() == obj) return;
    if (selectedObject) Deselect();
    Outline(*obj, true);
    selectedObject = obj;
    if (StructureSelectionScreen* screen = Screen(); screen && screen->paintUI) screen->paintUI->SetActive(true);
}

// Hides the panels and the outline but leaves selectedObject set, so the object stays reachable
// until OnFrame sees the panels closed.
void SelectManager::Deselect() {
    StructureSelectionScreen* screen = Screen();
    if (screen) {
        Hide(screen->selectUI);
        Hide(screen->DeleteConfirmation);
    }
    if (GameObject* obj = selectedObject.Get()) Outline(*obj, false);
    if (screen) Hide(screen->paintUI);
}

// Hands the structure to build mode as its pending object. Without a handler, a selection or a
// parent to act as root, nothing changes.
void SelectManager::Move() {
    BuildingHandler* h = buildinghandler.Get();
    GameObject* obj = selectedObject.Get();
    Transform* rootT = obj ? obj->transform().Parent() : nullptr;
    if (!h || !rootT) return;
    GameObject& root = rootT->gameObject();
    h->isBuilding = true;
    h->pendingObj = &root;
    h->BeginMove(root);
    if (StructureSelectionScreen* screen = Screen()) {
        Hide(screen->selectUI);
        Hide(screen->DeleteConfirmation);
    }
    // While this is set, OnFrame does not treat a release as a selecting tap, so letting go during
    // the move does not select another structure.
    IsPlayerAlreadyMovingStructure = true;
    // Editing continues on the floor the structure already stands on.
    if (auto* check = BuildingHandler::PlacementOf(root)) h->FloorEditing = check->BuildingLevel;
    // The detector is looked for on the second child, index 1, so the order of a structure's
    // children matters; with fewer than two children this step is skipped.
    Transform* child = root.transform().ChildCount() > 1 ? root.transform().GetChild(1) : nullptr;
    if (auto* detector = child ? child->gameObject().GetComponent<StructureProximityDetector>() : nullptr)
        detector->SpawnUI();
    Deselect();
    StructureHandler* catalogue = h->structurehandler ? h->structurehandler.Get() : StructureHandler::Instance();
    // The root's name is the key into the catalogue. An unknown name gives -1, which must not be
    // used as an index, and gridOn then keeps its previous value.
    int index = catalogue ? catalogue->FindByObjectName(root.Name()) : -1;
    device().GetLog().Info(Str("[BUILD] moving structure ", index));
    if (index < 0)
        device().GetLog().Warning("Object not found in the array.");
    else
        h->gridOn = catalogue->StructureUsesGrid[size_t(index)];
}

void SelectManager::Delete() {
    GameObject* obj = selectedObject.Get();
    Transform* rootT = obj ? obj->transform().Parent() : nullptr;
    // Runs before the removal so the outline is switched off while the object still exists; the
    // root was already fetched above.
    Deselect();
    if (rootT) {
        GameObject& root = rootT->gameObject();
        if (BuildingHandler* h = buildinghandler.Get()) {
            // Recording takes the live structure, so it has to come before the removal.
            h->RecordDelete(root);
            h->RemoveStructure(root);
        } else {
            // With no build handler the object is destroyed directly and nothing goes into the
            // history.
            device().Destroy(&root);
        }
    }
    if (StructureSelectionScreen* screen = Screen()) {
        Hide(screen->selectUI);
        Hide(screen->DeleteConfirmation);
    }
}

// Applies the paint in the hand to the selected surface, uses up the item and records the change
// for undo.
void SelectManager::Paint() {
    PaintableSurface* surface = SurfaceOf(selectedObject.Get());
    PlayerHand* hand = LocalHand();
    if (!surface || !hand) return;
    std::optional<std::string> paint = hand->CachedPaintName();
    if (!paint) {
        device().GetLog().Warning("[PAINT] the hand holds no paint; nothing is painted");
        return;
    }
    // Read before ApplyPaint changes it, because the history needs both the old and the new paint.
    std::string before = surface->AppliedPaint.Value().ToString();
    // When the surface does not take the paint, the item stays in the hand and the panel stays
    // open.
    if (!surface->ApplyPaint(*paint)) return;
    hand->DeleteItem();
    Transform* rootT = surface->transform().Parent() ? &surface->transform() : nullptr;
    if (BuildingHandler* h = buildinghandler.Get(); h && rootT) {
        // The surface may sit on the root or on a part of it; the history keeps the root.
        Transform* root = &surface->transform();
        while (root->Parent() && !BuildingHandler::PlacementOf(root->gameObject())) root = root->Parent();
        h->RecordPaint(root->gameObject(), before, *paint);
    }
    Deselect();
    if (StructureSelectionScreen* screen = Screen()) Hide(screen->paintUI);
    if (PlayerHandler* player = PlayerHandler::Instance()) player->SplashPaint();
}

// Sender id 0 is the host. Other senders are logged and refused, because these calls act on this
// device's own selectedObject and not on anything the sender has selected.
bool SelectManager::FromHostItself(const ServerRpcParams& params, const char* what) const {
    if (params.SenderClientId == 0) return true;
    device().GetLog().Warning(Str("[BUILD] ", what, " from client ", params.SenderClientId,
                                  " refused: it acts on the host's own selection"));
    return false;
}

void SelectManager::DeselectServerRpc(ServerRpcParams params) {
    if (FromHostItself(params, "deselect")) Deselect();
}

void SelectManager::DeleteServerRpc(ServerRpcParams params) {
    if (FromHostItself(params, "delete")) Delete();
}

void SelectManager::PaintServerRpc(ServerRpcParams params) {
    if (FromHostItself(params, "paint")) Paint();
}

} // namespace bramble
