#pragma once
#include "engine/core/Component.h"
#include "engine/net/NetMessage.h"

namespace bramble {

class NetworkObject;

// Keeps an object's local pose alike on every device. The authority (the host, or the owner when
// the mode says so) sends its pose when it changes; the other devices move towards the last pose
// they heard. Disabled, it neither sends nor follows.
class NetworkTransform : public Component {
public:
    enum class Authority { Host, Owner };
    Authority authority = Authority::Host;
    bool interpolate = true;
    float interpolationRate = 15.0f; // per second; higher follows more tightly
    float snapDistance = 10.0f;      // farther than this jumps instead of gliding
    float positionThreshold = 0.001f;
    float rotationThresholdDegrees = 0.05f;
    float scaleThreshold = 0.001f;

    bool IsAuthority() const;
    // Jumps to the pose on every device (authority only).
    void Teleport(Vector3 localPosition, const Quaternion& localRotation);

    void OnNetworkSpawn() override { ResetTarget(); }
    void OnFrame() override;
    void OnLateTick() override;
    BRAMBLE_COMPONENT(NetworkTransform)

    // --- used by the connection manager ---
    // False (and nothing changes) for a state older than one already taken, or one written under
    // another parent than the object has here.
    bool ApplyRemote(const TransformStateMsg& state);
    // Takes the current pose as both the target and the last one sent.
    void ResetTarget();

private:
    NetworkObject* Identity() const;
    void SendState(uint8_t flags);
    uint64_t ParentId() const;
    // Moved under another parent here: the pose to hold is where it now stands.
    void FollowParentChange();

    bool hasTarget_ = false;
    bool wasAuthority_ = false;
    Vector3 targetPosition_;
    Quaternion targetRotation_;
    Vector3 targetScale_{1, 1, 1};
    Vector3 sentPosition_;
    Quaternion sentRotation_;
    Vector3 sentScale_{1, 1, 1};
    uint32_t sequence_ = 0;  // of the last state sent
    uint32_t heard_ = 0;     // of the last state taken
    bool heardAny_ = false;
    bool unsettled_ = false; // a state went unsequenced since the last reliable one
    Transform* poseParent_ = nullptr; // the parent the target (or the last state sent) is under
};

} // namespace bramble
