#pragma once
#include "engine/core/DeviceModule.h"
#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/RaycastHit.h"
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <vector>

class btCollisionObject;
class btDiscreteDynamicsWorld;
class btTransform;

namespace bramble {

class CharacterController;
class Collider;
class Device;
class Rigidbody;
class Transform;
class WheelCollider;

// The physics simulation of one device. Each fixed step it pushes the poses of moved colliders and
// kinematic bodies into the simulation, steps it, writes dynamic bodies back to their transforms
// and calls trigger enter/exit on both sides of every pair that began or ended. A step in which
// nothing is awake and nothing moved costs no simulation work at all; a pair with a trigger is
// tested again only when one of its sides moved, and keeps its last result otherwise.
class PhysicsWorld : public DeviceModule {
public:
    explicit PhysicsWorld(PhysicsSettings settings = {});
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The device's world, or nullptr when the app attached none.
    static PhysicsWorld* Of(Device& device);

    void OnPhysicsStep(Device& device, float dt) override;

    Vector3 Gravity() const { return settings_.gravity; }
    void SetGravity(Vector3 g);
    const PhysicsSettings& Settings() const { return settings_; }
    Layers& GetLayers() { return layers_; }
    const Layers& GetLayers() const { return layers_; }

    // The nearest collider along the ray within maxDistance. Poses are those of the last step.
    // An ignored collider (the caster's own body) is passed over before any shape test.
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(),
                 LayerMask mask = LayerMask::DefaultRaycastLayers(),
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                 const Collider* ignore = nullptr);
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity(),
                 LayerMask mask = LayerMask::DefaultRaycastLayers(),
                 QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal) {
        return Raycast(ray.origin, ray.direction, hit, maxDistance, mask, triggers);
    }
    // Parallel rays from several origins (a vehicle's ground probes), as that many Raycasts: each
    // hit where its ray met something, its collider null where it met nothing. Returns the hits.
    int RaycastMany(std::span<const Vector3> origins, Vector3 direction, std::span<RaycastHit> hits,
                    float maxDistance = std::numeric_limits<float>::infinity(),
                    LayerMask mask = LayerMask::DefaultRaycastLayers(),
                    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                    const Collider* ignore = nullptr);
    // Every collider along the ray, nearest first.
    std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction,
                                       float maxDistance = std::numeric_limits<float>::infinity(),
                                       LayerMask mask = LayerMask::DefaultRaycastLayers(),
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders that overlap the box, triggers included unless told otherwise, in the order they
    // joined the world.
    std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents,
                                      const Quaternion& rotation = Quaternion::Identity(),
                                      LayerMask mask = LayerMask::DefaultRaycastLayers(),
                                      QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);

    // Of the given colliders, those that overlap the box as OverlapBox judges it, in the same
    // order. Costs one test per candidate instead of one per collider in the box, for a caller
    // that knows which few it is after (PhysicsWorldAmong.cpp).
    std::vector<Collider*> OverlapBoxAmong(const std::vector<Collider*>& candidates, Vector3 center,
                                           Vector3 halfExtents, const Quaternion& rotation = Quaternion::Identity(),
                                           QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);

    // Convex sweeps done by character controllers since the world began (for measurements).
    uint64_t SweepCount() const { return sweepCount_; }
    // Simulation steps actually run (idle steps are skipped).
    uint64_t SimulatedSteps() const { return simulatedSteps_; }
    // Of those, the steps that only tested the trigger pairs of moved colliders (nothing to solve).
    uint64_t TriggerOnlySteps() const { return triggerOnlySteps_; }
    // Physics ticks so far, simulated or skipped, and the time all of them took (steady clock,
    // milliseconds): what a caller spreading work over frames learns its physics costs from.
    uint64_t Ticks() const { return ticks_; }
    double TickMsTotal() const { return tickMsTotal_; }
    size_t ColliderCount() const { return entries_.size(); }
    // Candidate pairs the simulation holds now; things that all stand still form none.
    size_t SimulationPairCount();
    // The underlying simulation, for benchmarks that compare against it.
    btDiscreteDynamicsWorld& Bullet();

private:
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterController;
    friend class WheelCollider;
    struct Impl;
    struct Entry {
        Collider* collider;
        const Transform* transform;
        uint64_t version;
    };
    struct Pair;
    struct HitRecord;

    static btTransform PoseOf(const Collider& c);
    static btTransform PoseOf(const Rigidbody& rb);
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void RebuildCollider(Collider& c);
    void DetachCollider(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    void RebuildBody(Rigidbody& rb);
    void ApplyBodySettings(Rigidbody& rb);
    void AddWheel(WheelCollider& w);
    void RemoveWheel(WheelCollider& w);
    uint8_t MoveController(CharacterController& cc, Vector3 displacement);

    // The simulation object moved: its trigger pairs are tested in the coming step.
    void MarkMoved(Collider& c);
    void MarkMoved(Rigidbody& rb);
    void Stamp(btCollisionObject& o, Collider* c);
    void SetAwake(Collider& c, bool awake);
    void RestQuietColliders();
    void AddToSimulation(Collider& c);
    void SyncPoses(Device& device);
    void ColliderMoved(Collider& c);
    void PushBodyPose(Rigidbody& rb);
    void UpdateCars(float dt);
    void ReadWheelPoses();
    void WriteBackBodies();
    // Reads the trigger overlaps of the step's manifolds (testedOnly: of the pairs tested alone).
    void UpdateContacts(bool testedOnly);
    bool TestMovedTriggerPairs();
    void Deliver(Collider& self, Rigidbody* selfBody, Collider& other, bool enter);
    void AddPair(uint64_t key, Collider& a, Collider& b);
    std::unique_ptr<Pair> TakePair(uint64_t key);

    PhysicsSettings settings_;
    Layers layers_;
    std::unique_ptr<Impl> impl_;
    std::vector<Entry> entries_;
    std::vector<Rigidbody*> bodies_;
    std::vector<WheelCollider*> wheels_;
    // A tree, not a hash table: growing a hash table rehashes a loading plot's ~100,000 pairs in
    // one frame (a 10 ms stall); a tree grows a node at a time.
    std::map<uint64_t, std::unique_ptr<Pair>> pairs_;
    std::vector<Collider*> awake_;              // triggers and statics in their awake group
    std::vector<Ref<Collider>> movedColliders_; // moved since the last step: their pairs are judged
    std::vector<Ref<Collider>> judging_;
    std::vector<uint64_t> judgedKeys_;
    uint32_t nextSerial_ = 0;
    uint64_t sweepCount_ = 0;
    uint64_t simulatedSteps_ = 0;
    uint64_t triggerOnlySteps_ = 0;
    uint64_t ticks_ = 0; // physics ticks, simulated or skipped
    double tickMsTotal_ = 0;
    std::vector<Transform*> movedTransforms_;
    bool moved_ = false; // something changed since the last simulated step
    bool fullStep_ = false; // a body moved or the world's make-up changed: no shortcut step
    bool carsDirty_ = false;
    bool purgePairs_ = false; // some went to rest: their pairs with resting things are to go
};

} // namespace bramble
