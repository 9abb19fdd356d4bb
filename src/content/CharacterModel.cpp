/*
 * Builds a blocky figure from rounded boxes whose sizes come from the content kit, and swings its
 * limbs for a walk. Build measures the body once, gets one mesh per kind of part under a key that
 * holds the height, and hangs each mesh on a pivot object at a joint. The mesh functions draw
 * relative to that joint, so placing or turning a part needs no further offset. Pose works on the
 * returned parts and keeps no state: the caller supplies phase and stride on each call.
 */
#include "content/CharacterModel.h"
#include "content/ContentKit.h"
#include "content/KitShapes.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include <cmath>

namespace bramble {

namespace {

constexpr const char* kPiece = "character";

// The kit's sizes, scaled to the character's height.
struct Body {
    Vector3 head, torso, arm, leg, foot;
    float hand, bevel;
    // Heights above the ground, with the sole at 0. With the fallback sizes the hip is at 0.14 +
    // 0.62 = 0.76 and the shoulder at 0.76 + 0.6 = 1.36, and the 0.44 head then ends at 1.80, the
    // fallback height. Changing one size alone breaks that sum.
    float hip() const { return foot.y + leg.y; }
    float shoulder() const { return hip() + torso.y; }
};

Body Measure(Device& d, float height) {
    // The kit's sizes describe a figure of the kit's own height, so this ratio fits them to the
    // wanted one: 0.9 against 1.8 gives 0.5, and a head 0.22 high.
    float s = height / ContentKit::Number(d, kPiece, "height", 1.8f);
    Body b;
    b.head = ContentKit::Size(d, kPiece, "head", {0.46f, 0.44f, 0.42f}) * s;
    b.torso = ContentKit::Size(d, kPiece, "torso", {0.54f, 0.6f, 0.32f}) * s;
    b.arm = ContentKit::Size(d, kPiece, "arm", {0.15f, 0.5f, 0.17f}) * s;
    b.leg = ContentKit::Size(d, kPiece, "leg", {0.22f, 0.62f, 0.24f}) * s;
    b.foot = ContentKit::Size(d, kPiece, "foot", {0.24f, 0.14f, 0.34f}) * s;
    b.hand = ContentKit::Number(d, kPiece, "hand", 0.17f) * s;
    b.bevel = ContentKit::Number(d, kPiece, "bevel", 0.05f) * s;
    return b;
}

// Height is the one look value in the key, because the shirt changes a material and not the
// geometry. std::to_string writes six decimals, so heights that differ by less than that get the
// same key.
std::string PartKey(const char* part, float height) {
    return std::string("character ") + part + " " + std::to_string(height);
}

// The head, its pivot at the neck: skin, hair over the top and the back, eyes and a mouth in
// front, one submesh each.
std::shared_ptr<Mesh> HeadMesh(const Body& b) {
    MeshBuilder m;
    Vector3 h = b.head;
    // The order of submeshes here must match the material list that Build passes for the head:
    // skin, hair, ink, mouth.
    m.BeginSubMesh();
    KitShapes::AddRoundedBox(m, {0, h.y * 0.5f, 0}, h, b.bevel);
    m.BeginSubMesh();
    // The cap overhangs the sides and ends at 0.93 + 0.1 = 1.03 of the head's height, so its faces
    // do not coincide with the skin's and flicker.
    KitShapes::AddRoundedBox(m, {0, h.y * 0.93f, -h.z * 0.04f}, {h.x * 1.06f, h.y * 0.2f, h.z * 1.02f},
                             b.bevel * 0.6f);
    KitShapes::AddRoundedBox(m, {0, h.y * 0.62f, -h.z * 0.5f}, {h.x * 1.06f, h.y * 0.7f, h.z * 0.12f},
                             b.bevel * 0.6f);
    m.BeginSubMesh();
    // Each eye is sunk 0.006 into the face and stands 0.014 proud of it. These depths do not scale
    // with the height.
    for (float side : {-1.0f, 1.0f})
        m.AddBox({side * h.x * 0.22f, h.y * 0.56f, h.z * 0.5f + 0.004f}, {h.x * 0.16f, h.y * 0.26f, 0.02f});
    m.BeginSubMesh();
    m.AddBox({0, h.y * 0.26f, h.z * 0.5f + 0.004f}, {h.x * 0.4f, h.y * 0.09f, 0.02f});
    return m.Build("CharacterHead");
}

// A leg, its pivot at the hip: the trouser and a shoe reaching forward, so the front reads.
std::shared_ptr<Mesh> LegMesh(const Body& b) {
    MeshBuilder m;
    m.BeginSubMesh();
    KitShapes::AddRoundedBox(m, {0, -b.leg.y * 0.5f, 0}, b.leg, b.bevel * 0.6f);
    m.BeginSubMesh();
    // The sole ends at -(leg.y + foot.y), exactly hip() below the pivot, which puts it at the
    // model's origin.
    KitShapes::AddRoundedBox(m, {0, -b.leg.y - b.foot.y * 0.5f, b.foot.z * 0.18f}, b.foot, b.bevel * 0.6f);
    return m.Build("CharacterLeg");
}

// An arm, its pivot at the shoulder, with a hand at its end a little wider than the arm.
std::shared_ptr<Mesh> ArmMesh(const Body& b) {
    MeshBuilder m;
    KitShapes::AddRoundedBox(m, {0, -b.arm.y * 0.5f, 0}, b.arm, b.bevel * 0.5f);
    // Centred 0.35 of its size below the arm's end instead of 0.5, the hand overlaps the arm by
    // 0.15 of its size and leaves no gap.
    KitShapes::AddRoundedBox(m, {0, -b.arm.y - b.hand * 0.35f, b.hand * 0.08f}, Vector3::One() * b.hand,
                             b.bevel * 0.7f);
    return m.Build("CharacterArm");
}

// The body, its pivot at the hips, with short sleeves over the shoulders in the shirt colour.
std::shared_ptr<Mesh> TorsoMesh(const Body& b) {
    MeshBuilder m;
    KitShapes::AddRoundedBox(m, {0, b.torso.y * 0.5f, 0}, b.torso, b.bevel);
    Vector3 sleeve{b.arm.x * 1.25f, b.arm.y * 0.34f, b.arm.z * 1.25f};
    for (float side : {-1.0f, 1.0f})
        KitShapes::AddRoundedBox(m, {side * (b.torso.x + b.arm.x) * 0.5f, b.torso.y - sleeve.y * 0.5f, 0},
                                 sleeve, b.bevel * 0.5f);
    return m.Build("CharacterTorso");
}

// Returns the pivot, not the object that is drawn: the renderer sits on a child, so code that
// wants it has to search the pivot's children. The materials pair up with the mesh's submeshes by
// position.
GameObject* Part(GameObject& parent, const char* name, Vector3 pivot, std::shared_ptr<Mesh> mesh,
                 std::vector<std::shared_ptr<Material>> materials) {
    Device& d = parent.device();
    GameObject* pivotObj = d.CreateObject(name, &parent.transform());
    pivotObj->transform().SetLocalPosition(pivot);
    GameObject* shape = d.CreateObject(std::string(name) + "Mesh", &pivotObj->transform());
    auto* renderer = shape->AddComponent<MeshRenderer>(std::move(mesh), nullptr);
    renderer->materials = std::move(materials);
    return pivotObj;
}

// Both badges are placed at the same point on the chest, so only one should be active at a time.
GameObject* Badge(Device& d, Transform* torso, const char* name, std::shared_ptr<Mesh> mesh,
                  std::shared_ptr<Material> material, Vector3 at) {
    GameObject* badge = ContentKit::AddVisual(d, torso, name, std::move(mesh), std::move(material), at);
    badge->GetComponent<MeshRenderer>()->castShadows = false;
    badge->SetActive(false);
    return badge;
}

} // namespace

CharacterParts CharacterModel::Build(GameObject& parent, const CharacterLook& look) {
    Device& d = parent.device();
    const Body b = Measure(d, look.height);
    const float h = look.height;
    auto head = ContentKit::Shape(d, PartKey("head", h), [&] { return HeadMesh(b); });
    auto leg = ContentKit::Shape(d, PartKey("leg", h), [&] { return LegMesh(b); });
    auto arm = ContentKit::Shape(d, PartKey("arm", h), [&] { return ArmMesh(b); });
    auto torso = ContentKit::Shape(d, PartKey("torso", h), [&] { return TorsoMesh(b); });
    auto paint = [&](std::string_view colour) { return ContentKit::Paint(d, "Default", colour); };
    auto skin = paint("skin");

    CharacterParts p;
    p.root = d.CreateObject("CharacterModel", &parent.transform());
    GameObject& root = *p.root;
    const float legX = b.torso.x * 0.25f;
    p.leftLeg = Part(root, "LeftLeg", {-legX, b.hip(), 0}, leg, {paint("trousers"), paint("shoes")});
    p.rightLeg = Part(root, "RightLeg", {legX, b.hip(), 0}, leg, {paint("trousers"), paint("shoes")});
    p.torso = Part(root, "Torso", {0, b.hip(), 0}, torso, {paint(look.shirt)});
    p.head = Part(root, "Head", {0, b.shoulder(), 0}, head, {skin, paint("hair"), paint("ink"), paint("mouth")});
    // The extra 0.01 keeps the arm's inner side off the torso. With the fallback sizes the arm
    // spans 0.28 to 0.43, beside a torso ending at 0.27 and inside a sleeve ending at about 0.439.
    const float armX = (b.torso.x + b.arm.x) * 0.5f + 0.01f;
    const float armY = b.shoulder() - b.arm.y * 0.12f;
    p.leftArm = Part(root, "LeftArm", {-armX, armY, 0}, arm, {skin});
    p.rightArm = Part(root, "RightArm", {armX, armY, 0}, arm, {skin});
    // A child of the arm's pivot, so whatever hangs here follows the arm when Pose swings it.
    p.rightHand = d.CreateObject("RightHand", &p.rightArm->transform());
    p.rightHand->transform().SetLocalPosition({0, -b.arm.y - b.hand * 0.35f, b.hand * 0.4f});

    // The badge sits high on the chest, on the wearer's left.
    Transform* chest = &p.torso->transform();
    Vector3 badgeAt{-b.torso.x * 0.22f, b.torso.y * 0.72f, b.torso.z * 0.5f + 0.015f};
    float badgeSize = b.torso.x * 0.16f;
    p.hostBadge = Badge(d, chest, "HostBadge", ContentKit::Star(d, badgeSize, 0.03f), paint("badgeHost"), badgeAt);
    p.visitorBadge = Badge(d, chest, "VisitorBadge", ContentKit::Disc(d, badgeSize * 0.8f, 0.03f, 10),
                           paint("badgeVisitor"), badgeAt);
    return p;
}

void CharacterModel::Pose(const CharacterParts& parts, float phase, float amount) {
    // An arm moves against the leg on its own side. At phase pi/2 and amount 1 the left leg and
    // right arm turn to 35 degrees, the others to -35. Amounts above 1 count as 1, and 0 brings
    // the limbs back to rest. The whole local rotation is overwritten, so any other turn given to
    // a limb is lost.
    float swing = std::sin(phase) * 35.0f * Mathf::Clamp01(amount);
    if (parts.leftLeg) parts.leftLeg->transform().SetLocalEulerAngles({swing, 0, 0});
    if (parts.rightLeg) parts.rightLeg->transform().SetLocalEulerAngles({-swing, 0, 0});
    if (parts.leftArm) parts.leftArm->transform().SetLocalEulerAngles({-swing, 0, 0});
    if (parts.rightArm) parts.rightArm->transform().SetLocalEulerAngles({swing, 0, 0});
}

} // namespace bramble
