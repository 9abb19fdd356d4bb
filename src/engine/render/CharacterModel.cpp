/*
 * Builds a box figure as a small tree of game objects and swings its limbs. Build makes a pivot
 * object for a body part, hangs the box below it as a child and returns the pivots; Pose then only
 * turns the leg and arm pivots and leaves the rest of the tree alone.
 */
#include "engine/render/CharacterModel.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include <cmath>

namespace bramble {

namespace {
std::shared_ptr<Material> Plain(const char* name, Color c) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->color = c;
    return m;
}

// A part whose box hangs below (or sits above) its pivot.
GameObject* Part(GameObject& parent, const char* name, Vector3 pivot, Vector3 size, float boxOffsetY,
                 const std::shared_ptr<Mesh>& cube, const std::shared_ptr<Material>& mat) {
    // The size goes on the box child and not on the pivot, so objects hung under the pivot, such
    // as RightHand, are not stretched by it.
    Device& d = parent.device();
    GameObject* pivotObj = d.CreateObject(name, &parent.transform());
    pivotObj->transform().SetLocalPosition(pivot);
    GameObject* box = d.CreateObject(std::string(name) + "Mesh", &pivotObj->transform());
    box->transform().SetLocalPosition({0, boxOffsetY, 0});
    box->transform().SetLocalScale(size);
    box->AddComponent<MeshRenderer>(cube, mat);
    return pivotObj;
}
} // namespace

CharacterParts CharacterModel::Build(GameObject& parent, const CharacterLook& look) {
    // One unit cube and three materials for every part: the whole crowd of players draws in a
    // handful of instanced calls.
    auto cube = MeshBuilder::Box();
    auto skin = Plain("CharacterSkin", look.skin);
    auto shirt = Plain("CharacterShirt", look.shirt);
    auto trousers = Plain("CharacterTrousers", look.trousers);
    // The measures below are for a height of 1.8: legs 0.8, torso 0.62 and head 0.38 add up to it.
    // A height of 0.9 gives s = 0.5.
    float s = look.height / 1.8f;
    Device& d = parent.device();
    CharacterParts p;
    p.root = d.CreateObject("CharacterModel", &parent.transform());
    GameObject& root = *p.root;
    p.leftLeg = Part(root, "LeftLeg", {-0.13f * s, 0.8f * s, 0}, Vector3{0.24f, 0.8f, 0.26f} * s, -0.4f * s,
                     cube, trousers);
    p.rightLeg = Part(root, "RightLeg", {0.13f * s, 0.8f * s, 0}, Vector3{0.24f, 0.8f, 0.26f} * s, -0.4f * s,
                      cube, trousers);
    p.torso = Part(root, "Torso", {0, 0.8f * s, 0}, Vector3{0.52f, 0.62f, 0.3f} * s, 0.31f * s, cube, shirt);
    p.head = Part(root, "Head", {0, 1.42f * s, 0}, Vector3{0.38f, 0.38f, 0.38f} * s, 0.19f * s, cube, skin);
    // The arm box is centred 0.28 below a shoulder at 1.38 and is 0.6 long, so it spans 0.80 to
    // 1.40 before scaling.
    p.leftArm = Part(root, "LeftArm", {-0.34f * s, 1.38f * s, 0}, Vector3{0.16f, 0.6f, 0.18f} * s, -0.28f * s,
                     cube, skin);
    p.rightArm = Part(root, "RightArm", {0.34f * s, 1.38f * s, 0}, Vector3{0.16f, 0.6f, 0.18f} * s,
                      -0.28f * s, cube, skin);
    // A child of the arm's pivot, so a held item follows the swing.
    p.rightHand = d.CreateObject("RightHand", &p.rightArm->transform());
    p.rightHand->transform().SetLocalPosition({0, -0.6f * s, 0.06f * s});
    return p;
}

// Diagonal limbs move together: at phase pi/2 and amount 1 the left leg and right arm turn to 35
// degrees, the other two to -35. Amount 0 puts them at rest. Null parts are skipped.
void CharacterModel::Pose(const CharacterParts& parts, float phase, float amount) {
    float swing = std::sin(phase) * 35.0f * Mathf::Clamp01(amount);
    if (parts.leftLeg) parts.leftLeg->transform().SetLocalEulerAngles({swing, 0, 0});
    if (parts.rightLeg) parts.rightLeg->transform().SetLocalEulerAngles({-swing, 0, 0});
    if (parts.leftArm) parts.leftArm->transform().SetLocalEulerAngles({-swing, 0, 0});
    if (parts.rightArm) parts.rightArm->transform().SetLocalEulerAngles({swing, 0, 0});
}

} // namespace bramble
