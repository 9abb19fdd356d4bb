/*
 * Casts one ray per frame and derives everything visible from its result: the beam's end, the
 * line's two points and the end object, which is created once and afterwards only moved and
 * switched.
 */
#include "world/LazerScript.h"
#include "engine/core/Device.h"
#include "engine/physics/Physics.h"

namespace bramble {

void LazerScript::OnFirstFrame() {
    if (trainPrefab.name.empty()) return;
    trainInstance = device().Instantiate(trainPrefab);
    if (trainInstance) trainInstance->SetActive(false);
}

void LazerScript::OnFrame() {
    Vector3 origin = transform().Position();
    Vector3 forward = transform().Forward();
    // A zero forward is not normalised; the ray is then skipped and the beam shrinks to its
    // origin.
    Vector3 direction = forward.SqrMagnitude() > 0 ? forward.Normalized() : Vector3{};
    RaycastHit hit;
    // The end object and other triggers never stop the beam.
    bool met = direction.SqrMagnitude() > 0 &&
               Physics::Raycast(device(), origin, direction, hit, maxLaserDistance, wallMask,
                                QueryTriggerInteraction::Ignore);
    end_ = met ? hit.point : origin + direction * maxLaserDistance;
    if (trainInstance) {
        // Moved before it is switched on, so it does not appear at its previous spot.
        if (met) trainInstance->transform().SetPosition(end_);
        trainInstance->SetActive(met);
    }
    if (lineRenderer) lineRenderer->SetPositions({origin, end_});
}

void LazerScript::OnDisable() {
    if (trainInstance) trainInstance->SetActive(false);
}

void LazerScript::OnDestroy() {
    // The end object was instantiated separately, so it is destroyed by hand along with the laser.
    if (trainInstance) device().Destroy(trainInstance.Get());
}

} // namespace bramble
