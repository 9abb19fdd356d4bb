#pragma once
#include "engine/animation/Animator.h"
#include "engine/net/ClientRpc.h"
#include "engine/net/NetTypeRegistry.h"
#include "engine/net/NetworkedComponent.h"
#include "engine/net/ServerRpc.h"
#include "prompts/PromptTargets.h"

namespace bramble {

// A door that a key opens once; it never closes again in this game. In a network game the host
// opens its door and the animator sync carries the opening to everyone.
class KeyDoorScript : public NetworkedComponent, public KeyDoorTarget {
public:
    Ref<Animator> animator;
    BRAMBLE_FIELDS(KeyDoorScript, animator)

    static constexpr const char* kOpenedParameter = "Opened";

    void Open() override;
    void OpenServerRpc();
    ServerRpc<&KeyDoorScript::OpenServerRpc> openServerRpc{this, 2244915256u};

    bool IsOpen() const override { return animator && animator->GetBool(kOpenedParameter); }
};

// Marks the objects that a key door closes off.
class LockedDoor : public Component {};

} // namespace bramble

BRAMBLE_NETWORKED(KeyDoorScript)
