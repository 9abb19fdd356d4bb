/*
 * Keeps the local pose as the source and derives the world pose from it on demand. Pose setters
 * store local values, converting world inputs into the parent's space, and end in MarkDirty, which
 * flags the subtree and raises versions. World getters go through UpdateWorld, which refreshes
 * ancestors first. Parent and child point at each other, so hierarchy edits must change parent_
 * and the parent's children_ together.
 */
#include "engine/core/Transform.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include <algorithm>

namespace bramble {

// The device's list holds raw pointers, so a listed transform must leave it before its memory
// goes.
Transform::~Transform() {
    if (listed_) std::erase(owner_.device().movedTracked_, this);
}

// Counts users instead of keeping a flag, so one subsystem leaving does not end tracking for
// another. An unmatched off stays at zero rather than wrapping the unsigned count.
void Transform::Track(bool on) {
    if (on)
        ++trackers_;
    else if (trackers_ > 0)
        --trackers_;
}

// Walks the children even when already dirty: version_ must rise for every move, and a tracker may
// have joined since the last one.
void Transform::MarkDirty() {
    ++version_;
    dirty_ = true;
    owner_.device().NotePoseChange();
    if (trackers_ && !listed_) {
        listed_ = true;
        owner_.device().movedTracked_.push_back(this);
    }
    for (auto* c : children_)
        c->MarkDirty();
}

void Transform::UpdateWorld() const {
    if (!dirty_) return;
    if (parent_) {
        // The parent must be current before its cached values are read. With an unrotated parent
        // at x 10 and scale 2, local x 1 lands at 10 + 2 * 1 = 12.
        parent_->UpdateWorld();
        worldRotation_ = parent_->worldRotation_ * localRotation_;
        worldScale_ = Vector3::Scale(parent_->worldScale_, localScale_);
        worldPosition_ = parent_->worldPosition_ +
                         parent_->worldRotation_ * Vector3::Scale(parent_->worldScale_, localPosition_);
    } else {
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
        worldPosition_ = localPosition_;
    }
    dirty_ = false;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= int(children_.size())) return nullptr;
    return children_[size_t(index)];
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return owner_.RootIndex();
    auto& s = parent_->children_;
    return int(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) {
        owner_.SetRootIndex(index);
        return;
    }
    auto& s = parent_->children_;
    // Removal comes before the clamp, so index counts places among the remaining siblings: with
    // four children, 9 becomes 3, the new end.
    s.erase(std::find(s.begin(), s.end(), this));
    index = std::clamp(index, 0, int(s.size()));
    s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(parent_ ? parent_->ChildCount() : 1 << 30);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

// Descends one name per step without backtracking: of two children with the same name only the
// first is searched. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto* c : cur->children_)
            if (c->owner_.Name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(*this)) return; // would make a cycle
    // The world pose has to be taken while the old parent is still linked, as the new local values
    // are solved from it.
    Vector3 wp = Position();
    Quaternion wr = Rotation();
    Vector3 ws = LossyScale();
    bool wasRoot = parent_ == nullptr;
    DetachFromParent();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    owner_.OnParentChanged(wasRoot);
    if (worldPositionStays) {
        if (parent_) {
            Quaternion pr = parent_->Rotation();
            Vector3 ps = parent_->LossyScale();
            localRotation_ = Quaternion::Inverse(pr) * wr;
            localPosition_ = parent_->InverseTransformPoint(wp);
            // World scale 6 under a parent scale of 2 gives 3; a parent axis of scale 0 has no
            // inverse and gives 0 instead of a division by zero.
            localScale_ = {ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0,
                           ps.z != 0 ? ws.z / ps.z : 0};
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    MarkDirty();
}

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation_ = q;
    MarkDirty();
}
void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkDirty();
}
void Transform::SetLocalPositionAndRotation(Vector3 p, const Quaternion& q) {
    localPosition_ = p;
    localRotation_ = q;
    MarkDirty();
}

Vector3 Transform::Position() const {
    UpdateWorld();
    return worldPosition_;
}
Quaternion Transform::Rotation() const {
    UpdateWorld();
    return worldRotation_;
}
Vector3 Transform::LossyScale() const {
    UpdateWorld();
    return worldScale_;
}

void Transform::SetPosition(Vector3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    MarkDirty();
}

void Transform::SetRotation(const Quaternion& q) {
    localRotation_ = parent_ ? Quaternion::Inverse(parent_->Rotation()) * q : q;
    MarkDirty();
}

void Transform::SetPositionAndRotation(Vector3 p, const Quaternion& q) {
    if (parent_) {
        localPosition_ = parent_->InverseTransformPoint(p);
        localRotation_ = Quaternion::Inverse(parent_->Rotation()) * q;
    } else {
        localPosition_ = p;
        localRotation_ = q;
    }
    MarkDirty();
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    UpdateWorld();
    return worldPosition_ + worldRotation_ * Vector3::Scale(worldScale_, p);
}

// Undoes TransformPoint in reverse order: translation, rotation, then scale. With x 10, scale 2
// and no rotation, 14 becomes (14 - 10) / 2 = 2.
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    UpdateWorld();
    Vector3 local = Quaternion::Inverse(worldRotation_) * (p - worldPosition_);
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {div(local.x, worldScale_.x), div(local.y, worldScale_.y), div(local.z, worldScale_.z)};
}

Vector3 Transform::TransformVector(Vector3 v) const {
    UpdateWorld();
    return worldRotation_ * Vector3::Scale(worldScale_, v);
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
    UpdateWorld();
    return Matrix4x4::TRS(worldPosition_, worldRotation_, worldScale_);
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // The offset from the pivot is turned, and q goes on the left because axis is in world space:
    // half a turn about y through the origin takes x 1 to x -1.
    Vector3 p = point + q * (Position() - point);
    SetPositionAndRotation(p, q * Rotation());
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp) {
    Vector3 d = worldTarget - Position();
    if (d.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, worldUp));
}

} // namespace bramble
