#pragma once
#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include <vector>

namespace bramble {

class Collider;

// A moving platform (a boat or ferry moved by its animation or a route) that carries what stands
// on it without parenting: every physics tick the platform's own shift and turn since the last
// tick are applied to each loose physics object and each player aboard that stands directly in
// the scene, swung round the platform's pivot as if fixed to the deck. Each device carries only what it moves itself (its own player, the objects it has
// authority over), so a carried copy never fights the poses the network brings.
class BoatScript : public Component {
public:
    std::vector<Ref<GameObject>> objectsInRange;
    std::vector<Ref<GameObject>> playersInRange;
    Vector3 previousPosition;
    Quaternion previousRotation;
    BRAMBLE_FIELDS(BoatScript, objectsInRange, playersInRange, previousPosition, previousRotation)

    void OnFirstFrame() override;
    void OnPhysicsTick() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    void CheckForUnparentedObjects();
    void CheckForUnparentedPlayers();

private:
    void Consider(Collider& other);
    static bool Has(const std::vector<Ref<GameObject>>& list, const GameObject* object);
    static void Remove(std::vector<Ref<GameObject>>& list, const GameObject* object);
    bool MovedHere(const GameObject& object) const;
    void Carry(GameObject& object, Vector3 shift, const Quaternion& turn) const;
    // The colliders inside the platform's trigger volume now.
    std::vector<Collider*> Aboard() const;
    // Both checks on one look at what is aboard: the box query is most of a tick's cost.
    void CheckForUnparentedObjects(const std::vector<Collider*>& aboard);
    void CheckForUnparentedPlayers(const std::vector<Collider*>& aboard);
};

} // namespace bramble
