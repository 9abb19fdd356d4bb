#pragma once
#include "engine/math/Vector3.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/ServerRpc.h"
#include "engine/physics/RaycastHit.h"
#include "player/ScreenActionTargets.h"

namespace bramble {

class BuildingHandler;
class StructureSelectionScreen;
class PlayerHand;

// Selecting placed structures with a tap, and moving, deleting and painting them. Only the host
// selects structures in a network game (painting aside); its delete, paint and deselect run on
// the host as server calls.
class SelectManager : public NetworkedComponent {
public:
    static constexpr int kEmptyHand = 10000;
    static constexpr int kPaintVial = 28;
    static constexpr float kRayLength = 1000.0f;

    Ref<GameObject> selectedObject;
    Ref<BuildingHandler> buildinghandler;
    bool IsPlayerAlreadyMovingStructure = false;
    Vector3 initialMousePosition;
    float maxClickMovement = 15.0f;
    float maxClickDuration = 0.5f;
    float clickStartTime = 0.0f;
    BRAMBLE_FIELDS(SelectManager, selectedObject, buildinghandler, IsPlayerAlreadyMovingStructure,
                   initialMousePosition, maxClickMovement, maxClickDuration, clickStartTime)

    static SelectManager* Instance();
    void OnCreate() override;
    void OnDestroy() override;
    void OnFrame() override;

    void Select(GameObject* obj);
    void SelectPaintable(GameObject* obj);
    void Deselect();
    void Move();
    void Delete();
    void Paint();
    bool IsPointerOverUIObject() const;

    // Sent with no arguments; they act on the host's own selection and vial, so the host carries
    // them out only when it sent them itself (a visitor's is refused and logged).
    void DeselectServerRpc(ServerRpcParams params);
    ServerRpc<&SelectManager::DeselectServerRpc> deselectServerRpc{this, 1857158453u};
    void DeleteServerRpc(ServerRpcParams params);
    ServerRpc<&SelectManager::DeleteServerRpc> deleteServerRpc{this, 1754248167u};
    void PaintServerRpc(ServerRpcParams params);
    ServerRpc<&SelectManager::PaintServerRpc> paintServerRpc{this, 3784621873u};

    // What the player's screen buttons reach (through build mode): the local actions and the
    // sending of the three server calls.
    StructureSelectionActions& Actions() { return actions_; }

    // The panels of the local player's screen, none before the local player exists.
    StructureSelectionScreen* Screen() const;

private:
    class ScreenActions : public StructureSelectionActions {
    public:
        explicit ScreenActions(SelectManager& owner) : owner_(owner) {}
        void Delete() override { owner_.Delete(); }
        void DeleteServerRpc() override { owner_.deleteServerRpc(); }
        void Paint() override { owner_.Paint(); }
        void PaintServerRpc() override { owner_.paintServerRpc(); }
        void Deselect() override { owner_.Deselect(); }
        void DeselectServerRpc() override { owner_.deselectServerRpc(); }
        void Move() override { owner_.Move(); }

    private:
        SelectManager& owner_;
    };
    ScreenActions actions_{*this};

    bool FromHostItself(const ServerRpcParams& params, const char* what) const;
    PlayerHand* LocalHand() const;
    void TryTapSelection(Vector2 pointer, bool touches);
    static void Outline(GameObject& obj, bool on);
};

} // namespace bramble

BRAMBLE_NETWORKED(SelectManager)
