#include "engine/net/NetworkTransform.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include <cmath>

namespace bramble {

namespace {
// A new authority numbers its states this far past the old one's last: about 17 seconds of
// states at 60 a second that may still be in flight from it.
constexpr uint32_t kSequenceGap = 1024;
} // namespace

NetworkObject* NetworkTransform::Identity() const {
    return gameObject().GetComponent<NetworkObject>();
}

bool NetworkTransform::IsAuthority() const {
    NetworkObject* no = Identity();
    if (!no || !no->IsSpawned()) return false;
    return authority == Authority::Owner ? no->IsOwner() : no->Manager()->IsHost();
}

uint64_t NetworkTransform::ParentId() const {
    NetworkObject* no = Identity();
    return no && no->Manager() ? no->Manager()->SpawnedParentId(*no) : 0;
}

void NetworkTransform::FollowParentChange() {
    Transform& t = transform();
    if (t.Parent() == poseParent_) return;
    poseParent_ = t.Parent();
    targetPosition_ = t.LocalPosition();
    targetRotation_ = t.LocalRotation();
    targetScale_ = t.LocalScale();
}

void NetworkTransform::ResetTarget() {
    Transform& t = transform();
    poseParent_ = t.Parent();
    targetPosition_ = sentPosition_ = t.LocalPosition();
    targetRotation_ = sentRotation_ = t.LocalRotation();
    targetScale_ = sentScale_ = t.LocalScale();
    wasAuthority_ = IsAuthority();
    hasTarget_ = !wasAuthority_;
    heardAny_ = false;
    unsettled_ = false;
}

void NetworkTransform::SendState(uint8_t flags) {
    NetworkObject* no = Identity();
    if (!no || !no->IsSpawned()) return;
    Transform& t = transform();
    TransformStateMsg m;
    m.objectId = no->NetworkObjectId();
    m.flags = flags;
    m.sequence = ++sequence_;
    m.parentId = ParentId();
    poseParent_ = t.Parent();
    m.position = sentPosition_ = t.LocalPosition();
    m.rotation = sentRotation_ = t.LocalRotation();
    m.scale = sentScale_ = t.LocalScale();
    unsettled_ = NetworkManager::IsLossy(m);
    no->Manager()->SendTransform(m);
}

void NetworkTransform::Teleport(Vector3 localPosition, const Quaternion& localRotation) {
    if (!IsAuthority()) return;
    transform().SetLocalPositionAndRotation(localPosition, localRotation);
    SendState(TransformStateMsg::kPosition | TransformStateMsg::kRotation | TransformStateMsg::kTeleport);
}

void NetworkTransform::OnLateTick() {
    bool authority = IsAuthority();
    if (!authority) {
        if (wasAuthority_) {
            // Handed over: hold the pose where it is until the new authority speaks.
            Transform& t = transform();
            targetPosition_ = t.LocalPosition();
            targetRotation_ = t.LocalRotation();
            targetScale_ = t.LocalScale();
            hasTarget_ = true;
        }
        wasAuthority_ = false;
        return;
    }
    using M = TransformStateMsg;
    if (!wasAuthority_) {
        // Newly in charge (an ownership hand-over): everyone starts from this device's pose.
        wasAuthority_ = true;
        hasTarget_ = false;
        // Numbered on from what the old authority sent, past what may still be on its way.
        if (heardAny_ && int32_t(heard_ - sequence_) > 0) sequence_ = heard_;
        sequence_ += kSequenceGap;
        SendState(M::kPosition | M::kRotation | M::kScale | M::kTeleport);
        return;
    }
    Transform& t = transform();
    if (t.Parent() != poseParent_) {
        // Under a new parent every device needs the whole pose, and reliably: the states before
        // it were written under the old one and are dropped on arrival.
        SendState(M::kPosition | M::kRotation | M::kScale | M::kSettled);
        return;
    }
    uint8_t flags = 0;
    if ((t.LocalPosition() - sentPosition_).Magnitude() > positionThreshold) flags |= M::kPosition;
    if (Quaternion::Angle(t.LocalRotation(), sentRotation_) > rotationThresholdDegrees) flags |= M::kRotation;
    if ((t.LocalScale() - sentScale_).Magnitude() > scaleThreshold) flags |= M::kScale;
    if (flags)
        SendState(flags);
    else if (unsettled_)
        // It stopped: the last unsequenced state may have been lost, this one arrives.
        SendState(M::kPosition | M::kRotation | M::kScale | M::kSettled);
}

bool NetworkTransform::ApplyRemote(const TransformStateMsg& m) {
    using M = TransformStateMsg;
    if (heardAny_ && int32_t(m.sequence - heard_) <= 0) return false;
    // Written before (or after) a reparent this device has not matched: read under this parent it
    // would put the object somewhere else entirely.
    if (m.parentId != ParentId()) return false;
    heardAny_ = true;
    heard_ = m.sequence;
    FollowParentChange();
    Transform& t = transform();
    if (!hasTarget_) {
        targetPosition_ = t.LocalPosition();
        targetRotation_ = t.LocalRotation();
        targetScale_ = t.LocalScale();
    }
    if (m.flags & M::kPosition) targetPosition_ = m.position;
    if (m.flags & M::kRotation) targetRotation_ = m.rotation;
    if (m.flags & M::kScale) targetScale_ = m.scale;
    hasTarget_ = true;
    if ((m.flags & M::kTeleport) || !interpolate) {
        t.SetLocalPositionAndRotation(targetPosition_, targetRotation_);
        t.SetLocalScale(targetScale_);
    }
    return true;
}

void NetworkTransform::OnFrame() {
    if (!hasTarget_ || IsAuthority()) return;
    FollowParentChange();
    Transform& t = transform();
    Vector3 p = t.LocalPosition();
    // The target is held: a local change on a device without authority does not last.
    if (p == targetPosition_ && t.LocalRotation() == targetRotation_ && t.LocalScale() == targetScale_)
        return;
    float k = 1.0f - std::exp(-interpolationRate * device().GetTime().deltaTime);
    if ((targetPosition_ - p).Magnitude() > snapDistance) k = 1.0f;
    Vector3 np = Vector3::LerpUnclamped(p, targetPosition_, k);
    Quaternion nr = Quaternion::Slerp(t.LocalRotation(), targetRotation_, k);
    Vector3 ns = Vector3::LerpUnclamped(t.LocalScale(), targetScale_, k);
    // Close enough: land exactly, so a resting object stops changing.
    if ((targetPosition_ - np).Magnitude() < 1e-4f) np = targetPosition_;
    if (Quaternion::Angle(nr, targetRotation_) < 0.01f) nr = targetRotation_;
    if ((targetScale_ - ns).Magnitude() < 1e-4f) ns = targetScale_;
    t.SetLocalPositionAndRotation(np, nr);
    t.SetLocalScale(ns);
}

} // namespace bramble
