/*
 * Carries passengers by measuring how far the platform moved and turned since the last physics
 * tick and applying the same motion to two lists, loose objects and players. The lists are filled
 * from two sides: trigger events, and a box query at the end of each tick for what made no enter
 * event. Parented objects are left alone. Carry reads previousPosition, so the stored pose may be
 * overwritten only after both lists are done.
 */
#include "vehicles/BoatScript.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "session/Session.h"
#include <algorithm>

namespace bramble {

namespace {

constexpr const char* kPlayerTag = "Player";

bool DirectlyInScene(const GameObject& object) {
    return object.transform().Parent() == nullptr;
}

} // namespace

// Without this starting pose, the first tick would take the distance from whatever the fields held
// as movement and throw the passengers by it.
void BoatScript::OnFirstFrame() {
    previousPosition = transform().Position();
    previousRotation = transform().Rotation();
}

bool BoatScript::Has(const std::vector<Ref<GameObject>>& list, const GameObject* object) {
    return std::any_of(list.begin(), list.end(), [&](const Ref<GameObject>& r) { return r.Get() == object; });
}

void BoatScript::Remove(std::vector<Ref<GameObject>>& list, const GameObject* object) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Ref<GameObject>& r) { return r.Get() == object; }),
               list.end());
}

void BoatScript::Consider(Collider& other) {
    GameObject& object = other.gameObject();
    if (&object == &gameObject() || !DirectlyInScene(object)) return;
    // The two tests are independent: a player with a rigidbody joins both lists, and OnPhysicsTick
    // then carries it as an object only, not twice.
    if (other.AttachedRigidbody() && !Has(objectsInRange, &object)) objectsInRange.emplace_back(&object);
    if (object.CompareTag(kPlayerTag) && !Has(playersInRange, &object)) playersInRange.emplace_back(&object);
}

void BoatScript::OnTriggerEnter(Collider& other) {
    Consider(other);
}

void BoatScript::OnTriggerExit(Collider& other) {
    // Parents are not checked here, unlike on entry, so an object that was parented while aboard
    // is still removed when it leaves.
    if (other.AttachedRigidbody()) Remove(objectsInRange, &other.gameObject());
    if (other.gameObject().CompareTag(kPlayerTag)) Remove(playersInRange, &other.gameObject());
}

bool BoatScript::MovedHere(const GameObject& object) const {
    auto* identity = object.GetComponent<NetworkObject>();
    return !identity || !identity->IsSpawned() || identity->IsOwner();
}

void BoatScript::Carry(GameObject& object, Vector3 shift, const Quaternion& turn) const {
    if (!MovedHere(object)) return;
    Transform& t = object.transform();
    // Carried as if nailed to the deck: swung round the pivot with the turn as well as shifted,
    // so what stands off the middle keeps its place instead of sliding over the side.
    Vector3 fromPivot = t.Position() - previousPosition;
    // With the old pivot at x = 10, a shift of 1 and a half turn about the vertical, an object at
    // x = 12 lands at 10 + 1 - 2 = 9.
    t.SetPosition(previousPosition + shift + turn * fromPivot);
    t.SetRotation(turn * t.Rotation());
}

void BoatScript::OnPhysicsTick() {
    Vector3 shift = transform().Position() - previousPosition;
    // The turn in world space: applied on the left of the old rotation it gives the new one, which
    // is how Carry uses it.
    Quaternion turn = transform().Rotation() * Quaternion::Inverse(previousRotation);
    bool moved = shift.SqrMagnitude() > 0 || Quaternion::Angle(turn, Quaternion::Identity()) > 1e-4f;
    if (moved) {
        // A parented object is skipped but stays listed, so it is carried again once it is back
        // directly in the scene.
        for (auto& object : objectsInRange)
            if (object && DirectlyInScene(*object)) Carry(*object, shift, turn);
        // Runs backwards so that erasing an entry does not shift one still to be visited.
        for (size_t i = playersInRange.size(); i-- > 0;) {
            GameObject* player = playersInRange[i].Get();
            if (!player || !DirectlyInScene(*player)) {
                playersInRange.erase(playersInRange.begin() + std::ptrdiff_t(i));
                continue;
            }
            // A player object carries its rigid-body-free controller; it is not a loose object.
            if (!Has(objectsInRange, player)) Carry(*player, shift, turn);
        }
    }
    previousPosition = transform().Position();
    previousRotation = transform().Rotation();
    // Searched after the carrying, so whoever is first found here moves with the platform from the
    // next tick on.
    std::vector<Collider*> aboard = Aboard();
    CheckForUnparentedPlayers(aboard);
    CheckForUnparentedObjects(aboard);
}

std::vector<Collider*> BoatScript::Aboard() const {
    // The carrier volume: the platform's trigger box, turned with it.
    for (BoxCollider* box : gameObject().GetComponents<BoxCollider>()) {
        // The first enabled trigger box decides the volume; without one, nothing is found aboard.
        if (!box->IsTrigger() || !box->Enabled()) continue;
        Vector3 scale = transform().LossyScale();
        Vector3 size = box->Size();
        // Half extents in world units: a size of 4 at scale 2 gives 4. A mirrored, negative scale
        // would otherwise make them negative.
        Vector3 half{std::abs(size.x * scale.x) * 0.5f, std::abs(size.y * scale.y) * 0.5f,
                     std::abs(size.z * scale.z) * 0.5f};
        return Physics::OverlapBox(device(), transform().TransformPoint(box->Center()), half, transform().Rotation(),
                                   LayerMask::Everything(), QueryTriggerInteraction::Ignore);
    }
    return {};
}

void BoatScript::CheckForUnparentedObjects() {
    CheckForUnparentedObjects(Aboard());
}

void BoatScript::CheckForUnparentedObjects(const std::vector<Collider*>& aboard) {
    // What was let go aboard (an item dropped on deck) never entered the trigger.
    for (Collider* c : aboard)
        if (c->AttachedRigidbody() && &c->gameObject() != &gameObject() && DirectlyInScene(c->gameObject()) &&
            !Has(objectsInRange, &c->gameObject()))
            objectsInRange.emplace_back(&c->gameObject());
}

void BoatScript::CheckForUnparentedPlayers() {
    CheckForUnparentedPlayers(Aboard());
}

void BoatScript::CheckForUnparentedPlayers(const std::vector<Collider*>& aboard) {
    for (size_t i = playersInRange.size(); i-- > 0;)
        if (!playersInRange[i] || !DirectlyInScene(*playersInRange[i]))
            playersInRange.erase(playersInRange.begin() + std::ptrdiff_t(i));
    // A player who leaves a vehicle on deck makes no trigger enter.
    for (Collider* c : aboard) {
        GameObject& o = c->gameObject();
        if (o.CompareTag(kPlayerTag) && DirectlyInScene(o) && !Has(playersInRange, &o)) playersInRange.emplace_back(&o);
    }
}

} // namespace bramble
