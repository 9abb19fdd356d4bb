#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Routine.h"
#include "engine/physics/CharacterController.h"
#include "player/ScreenActionTargets.h"

namespace bramble {

class SubmarinePhysics;

// The submarine's travel between docks, run on each device for its own player: it dives, jumps
// to the dock the player stands on (or home, with the player aboard) and surfaces there.
class SubmarineHandler : public Component, public SubmarineActions {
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
    Routine SubmarineActions();
    Routine RedirectSubmarine();

private:
    void SetExtraCollider(bool active);
    CharacterController* PlayerController();
};

} // namespace bramble
