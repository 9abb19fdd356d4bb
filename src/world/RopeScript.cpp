/*
 * Places, scales and turns the rope afresh from the positions of its two ends.
 */
#include "world/RopeScript.h"
#include "engine/core/GameObject.h"

namespace bramble {

void RopeScript::OnFrame() {
    GameObject* a = pointA.Get();
    GameObject* b = pointB.Get();
    if (!a || !b) return;
    Vector3 from = a->transform().Position(), to = b->transform().Position();
    Transform& t = transform();
    t.SetPosition((from + to) * 0.5f);
    Vector3 scale = t.LocalScale();
    // 1.25 is 1 / kModelLength: ends 4 apart give a scale of 5, and 5 times 0.8 is 4 again.
    scale.y = 1.25f * Vector3::Distance(from, to);
    t.SetLocalScale(scale);
    // Ends that coincide give no direction, so the last rotation stays.
    if ((to - from).SqrMagnitude() < 1e-8f) return;
    t.LookAt(to);
    // LookAt aims the z axis; this quarter turn lays the long y axis along it.
    t.Rotate({90, 0, 0});
}

} // namespace bramble
