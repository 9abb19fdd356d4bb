#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Routine.h"
#include "engine/net/ClientRpc.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include "engine/net/ServerRpc.h"
#include "engine/physics/CharacterController.h"
#include "player/ScreenActionTargets.h"
#include <optional>
#include <vector>

namespace bramble {

class DockScript;
class SubmarinePhysics;

// The submarine's travel between docks: it dives, jumps to the dock the player stands on (or
// home, with the player aboard) and surfaces there. In a network game there is one submarine for
// everyone: a visitor's remote asks the host, and the host has every device run the same trip, so
// whoever rides it is seen aboard and arriving on every device.
class SubmarineHandler : public NetworkedComponent, public SubmarineActions {
public:
    static constexpr float kRedirectSeconds = 0.5f;

    Ref<SubmarinePhysics> subphysics;
    Ref<GameObject> CurrentDock;
    Ref<GameObject> DestinationDock;
    Ref<GameObject> HomeDock;
    bool IsAscended = true;
    Ref<Animator> SubmarineAnimator;
    Ref<CharacterController> plrcntrl;
    Ref<GameObject> ExtraCollider;
    bool SubmarineBusy = false;
    BRAMBLE_FIELDS(SubmarineHandler, subphysics, CurrentDock, DestinationDock, HomeDock, IsAscended,
                   SubmarineAnimator, plrcntrl, ExtraCollider, SubmarineBusy)

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

    void MoveSubmarine() override;
    void SubmarineAct();
    // One trip towards destination; playerAboard is whether the caller rides along.
    Routine SubmarineActions(Ref<GameObject> destination, bool playerAboard);
    Routine RedirectSubmarine(Ref<GameObject> destination);

    // A visitor's remote: the host checks that the sender stands on that dock, then starts the trip.
    void RequestSubmarineServerRpc(int32_t dock, ServerRpcParams params);
    ServerRpc<&SubmarineHandler::RequestSubmarineServerRpc> requestSubmarineServerRpc{this, 2741385962u};
    // Every device runs the host's trip: to that dock, with or without the caller aboard.
    void RunSubmarineClientRpc(int32_t dock, bool playerAboard);
    ClientRpc<&SubmarineHandler::RunSubmarineClientRpc> runSubmarineClientRpc{this, 1093617405u};

    // The docks this submarine calls at, in an order every device shares (by name).
    std::vector<DockScript*> Docks() const;

    // A joining device is told where the submarine is, or where the trip under way leaves it.
    void WriteSpawnState(WireWriter& w) const override;
    bool ReadSpawnState(WireReader& r, bool apply) override;
    void OnNetworkSpawn() override;

private:
    // Where a trip leaves the submarine: at which dock, surfaced or not, in which pose.
    enum class Pose : uint8_t { Surfaced, Dived, DivedAboard };
    struct Berth {
        int dock = -1; // in Docks() order; -1: where it is
        bool ascended = true;
        Pose pose = Pose::Surfaced;
    };
    Berth Here() const;
    void Settle(const Berth& berth);
    void Aim(Berth end, float seconds); // a trip starts: where it ends, how long it takes
    Routine CatchUp(float seconds);
    void CatchUpDone();
    Berth tripEnd_;
    double tripEndsAt_ = 0;
    std::optional<Berth> joined_;
    float joinedTripLeft_ = 0;
    RoutineId catchUp_{};

    int DockIndexOf(const GameObject* anchor) const;
    void SetExtraCollider(bool active);
    CharacterController* PlayerController();
};

} // namespace bramble

BRAMBLE_NETWORKED(SubmarineHandler)
