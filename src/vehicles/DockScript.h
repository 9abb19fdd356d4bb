#pragma once
#include "engine/core/Component.h"

namespace bramble {

class Collider;
class SubmarineHandler;

// A wooden dock the submarine calls at. Standing on it gives the remote a signal: the submarine's
// destination becomes this dock's anchor and the call button shows.
class DockScript : public Component {
public:
    bool PlayerNear = false;
    Ref<GameObject> SubmarineAnchor; // where the submarine rests at this dock
    Ref<SubmarineHandler> submarine;
    BRAMBLE_FIELDS(DockScript, PlayerNear, SubmarineAnchor, submarine)

    static constexpr const char* kSignalFound = "SIGNAL FOUND!";
    static constexpr const char* kNoSignal = "GO TO A WOOD DOCK FOR SIGNAL";

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    // Whether the object stands within the dock's signal volume, by where it stands (another
    // device's player has no live collider here); a little slack for a visitor's lagging copy.
    bool Covers(const GameObject& object) const;

private:
    // Only this device's own player: another player walking on changes nothing here.
    static bool IsLocalPlayer(Collider& other);
    void ShowSignal(bool found);
};

} // namespace bramble
