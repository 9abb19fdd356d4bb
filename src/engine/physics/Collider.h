#pragma once
#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class btCollisionShape;
class btCollisionObject;

namespace bramble {

class PhysicsWorld;
class Rigidbody;

// Base of every collider. A collider takes part in the physics world of its device while it is
// enabled and its object is active; its tag and layer are its object's. Without a rigid body on
// the object or an ancestor it is static; with one it is a part of that body (triggers, which
// never push anything, stay separate objects that follow their transform).
class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    void OnEnable() override;
    void OnDisable() override;

    bool IsTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);

    // The world-space box around the collider as its transform stands now.
    Bounds GetBounds() const;
    // The body this collider moves with: its own object's or the nearest ancestor's; none when static.
    Rigidbody* AttachedRigidbody() const;
    const std::string& Tag() const;
    int Layer() const;
    bool CompareTag(std::string_view tag) const;
    // Taking part in a physics world right now.
    bool InWorld() const { return world_ != nullptr; }

protected:
    // The shape around LocalCenter() in the collider's own frame, with the object's world scale applied.
    virtual std::unique_ptr<btCollisionShape> BuildShape(Vector3 scale) const = 0;
    virtual Vector3 LocalCenter() const { return {}; }
    // Controllers stand alone and upright whatever their object's rotation.
    virtual bool StandsAlone() const { return false; }
    virtual bool KeepsUpright() const { return false; }
    // A property that changes the shape was set; the world rebuilds it before its next use.
    void ShapeChanged();
    // Leaves the world before a derived class frees what its shape points at.
    void LeaveWorld();

private:
    friend class PhysicsWorld;
    friend class CharacterController;
    Rigidbody* FindBody() const;

    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btCollisionShape> shape_;
    std::unique_ptr<btCollisionObject> object_; // when not a part of a body's compound
    Rigidbody* attached_ = nullptr;
    Rigidbody* partOf_ = nullptr;
    int childIndex_ = -1;
    Vector3 shapeScale_{};
    uint32_t serial_ = 0;
    size_t slot_ = 0;
    std::vector<uint64_t> pairKeys_; // the world's overlap records this collider is in
    uint64_t lastMovedTick_ = 0;     // the physics tick of its last move (awake triggers and statics)
    uint64_t addedTick_ = ~uint64_t(0); // the physics tick it joined the simulation in
    int movedStamp_ = -1;            // the step it was last listed as moved for
    bool awake_ = false;             // in its awake collision group (see PhysicsWorld)
    bool dirty_ = false;             // queued for a rebuild
    bool isTrigger_ = false;
};

} // namespace bramble
