/*
 * Builds the island's laser, breakable stones, meteor altar and meteors from ContentKit shapes,
 * and wires up the scripts that run them. Work is split in two: templates are registered by name
 * as builder functions, while the fixed objects are placed straight into the scene under one root.
 * The two halves meet through strings, since the placed laser, the stones and the EventManager
 * hold template names such as "LaserEnd" instead of pointers. Fixed positions give only x and z,
 * and the height comes from the island's terrain.
 */
#include "content/WorldObjectContent.h"
#include "content/ContentKit.h"
#include "content/IslandScene.h"
#include "content/ItemTemplates.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "events/EventManager.h"
#include "farming/ItemsHandler.h"
#include "prompts/PromptContent.h"
#include "world/BreakableStoneScript.h"
#include "world/LazerScript.h"
#include "world/MeteorAltars.h"
#include "world/MeteorScript1.h"
#include <memory>

namespace bramble {

namespace {

constexpr Color kBeamRed{1.0f, 0.12f, 0.08f, 1};
constexpr Color kMeteorGlow{1.0f, 0.45f, 0.1f, 1};
// Shared by the "Falling" state and the rock's starting position in BuildMeteor, so the rock
// doesn't jump when the animator first poses it.
constexpr float kMeteorHeight = 60;

// The laser on its post beside the launch pad, shining west at the cliff block.
constexpr Vector3 kLaser{-2, 0, -17};
// Has the same z as kLaser, so the difference is (-11, 0, 0) and the beam runs due west. Moving
// either point turns the head with it, but the block itself is never rotated to face the laser.
constexpr Vector3 kLaserWall{-13, 0, -17};
struct StoneSpot {
    const char* name;
    Vector3 at;
    int hiddenItem; // the world item it leaves when it bursts
};
// Each stone closes a niche in a rock with something worth the trouble of laser eyes.
constexpr StoneSpot kStones[] = {
    {"BreakableStoneCliff", {-12, 0, -20}, ItemsHandler::kMeteorOffering},
    {"BreakableStoneHill", {-20, 0, 16}, ItemsHandler::kFloodRelic},
};
constexpr Vector3 kAltar{-2, 0, 26};
constexpr Vector3 kMeteorSpots[] = {{-18, 0, 26}, {12, 0, 22}, {-28, 0, 10}};

// Drops the y of p and puts the terrain height in its place, so a height written into the position
// constants has no effect.
Vector3 OnGround(Vector3 p) {
    return {p.x, IslandHeight(p.x, p.z), p.z};
}

// A one-way flight: "Land" leads from Falling to Landed and "Despawn" from Landed to Gone, with no
// transition back. The states move a child called "Rock", so that name must match the one
// BuildMeteor gives its visual.
std::shared_ptr<AnimatorController> MeteorFlight() {
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("Land");
    c->AddTrigger("Despawn");
    c->AddState({"Falling", {{"Rock", Vector3{0, kMeteorHeight, 0}, std::nullopt, std::nullopt}}, {}, 0.01f});
    c->AddState(
        {"Landed", {{"Rock", Vector3{0, 0.9f, 0}, std::nullopt, std::nullopt}}, {{"Rock", true}}, 3.0f});
    // With a radius of 1.3, a rock centred at -2.5 has its top at -1.2, below the root's ground
    // level. In Landed, at 0.9, it sits 0.4 deep in the ground.
    c->AddState({"Gone", {{"Rock", Vector3{0, -2.5f, 0}, std::nullopt, std::nullopt}}, {}, 9.0f});
    c->AddTransition("Falling", "Landed", {{"Land", AnimatorConditionMode::If}});
    c->AddTransition("Landed", "Gone", {{"Despawn", AnimatorConditionMode::If}});
    return c;
}

// The root stays on the ground while only the "Rock" child is animated, so whatever must not fall
// with the rock hangs from the root.
void BuildMeteor(GameObject& root) {
    Device& d = root.device();
    GameObject* rock =
        ContentKit::AddVisual(d, &root.transform(), "Rock", ContentKit::Sphere(d, 1.3f, 12, 8),
                              ContentKit::Paint(d, "Stone", {0.28f, 0.22f, 0.22f, 1}), {0, kMeteorHeight, 0});
    // A child of the rock, not of the root, so the glow travels down with it.
    ContentKit::AddVisual(d, &rock->transform(), "Embers", ContentKit::Sphere(d, 0.9f, 10, 6),
                          ContentKit::Paint(d, "White", kMeteorGlow), {0.4f, 0.5f, -0.4f});
    root.AddComponent<NetworkObject>();
    auto* animator = root.AddComponent<Animator>();
    // Built once, when the first meteor is made, and then shared by later ones. It is const
    // because a change would reach all of them.
    static const std::shared_ptr<const AnimatorController> flight = MeteorFlight();
    animator->SetController(flight);
    auto* meteor = root.AddComponent<MeteorScript1>();
    meteor->animator = animator;
    // About 2.5 from the centre, outside the rock's radius of 1.3, so loot doesn't appear inside
    // the landed rock.
    const Vector3 around[] = {{2.5f, 0.6f, 0}, {-2.5f, 0.6f, 0.5f}, {0.5f, 0.6f, 2.5f}, {-0.5f, 0.6f, -2.5f}};
    for (Vector3 at : around) {
        GameObject* spot = d.CreateObject("LootSpot", &root.transform());
        spot->transform().SetLocalPosition(at);
        meteor->LootSpawnSpots.push_back(spot);
    }
    // Fruit of every rarity, the ability fruit, and a blank that leaves its spot bare.
    for (int id : {0, 3, 5, 16, 20, ItemsHandler::kLaserFruit, ItemsHandler::kSpeedFruit})
        meteor->PotentialLoot.push_back(TemplateRef{WorldItemTemplate(id)});
    meteor->PotentialLoot.push_back(TemplateRef{});
}

void BuildLaserEnd(GameObject& root) {
    Device& d = root.device();
    root.SetTag("Lazer");
    ContentKit::AddVisual(d, &root.transform(), "Spark", ContentKit::Sphere(d, 0.18f, 10, 6),
                          ContentKit::Paint(d, "White", kBeamRed), {0, 0, 0});
    auto* touch = root.AddComponent<SphereCollider>();
    // Wider than the 0.18 spark, so the touch volume reaches a little past what is seen. As a
    // trigger it detects contact without blocking movement.
    touch->SetRadius(0.3f);
    touch->SetIsTrigger(true);
}

void BuildStoneDust(GameObject& root) {
    auto* dust = root.AddComponent<ParticleBurst>();
    dust->count = 40;
    dust->speed = 4;
    dust->spreadAngle = 180;
    dust->size = 0.2f;
    dust->startColor = {0.25f, 0.2f, 0.2f, 1};
    // Alpha goes from 1 to 0, so the dust fades away as it lightens.
    dust->endColor = {0.4f, 0.35f, 0.3f, 0};
    dust->material = ContentKit::MaterialNamed(root.device(), "White");
}

void PlaceLaser(Device& d, Transform* parent) {
    GameObject* post = d.CreateObject("LaserPost", parent);
    post->transform().SetPosition(OnGround(kLaser));
    ContentKit::AddVisual(d, &post->transform(), "Post", ContentKit::Cylinder(d, 0.15f, 1.2f, 12),
                          ContentKit::MaterialNamed(d, "Stone"), {0, 0.6f, 0});
    GameObject* head = ContentKit::AddVisual(
        d, &post->transform(), "Lazer", ContentKit::RoundedBox(d, {0.5f, 0.4f, 0.7f}, 0.08f),
        ContentKit::Paint(d, "Stone", {0.3f, 0.32f, 0.36f, 1}), {0, 1.3f, 0});
    // Turns the head's local +z towards the block. The lens relies on this: its z of 0.36 lies
    // just beyond the head's front face at 0.35.
    head->transform().SetRotation(Quaternion::LookRotation(kLaserWall - kLaser));
    ContentKit::AddVisual(d, &head->transform(), "Lens", ContentKit::Disc(d, 0.12f, 0.05f, 12),
                          ContentKit::Paint(d, "White", kBeamRed), {0, 0, 0.36f});
    auto* line = head->AddComponent<LineRenderer>();
    line->SetWidth(0.08f);
    line->SetColor(kBeamRed);
    line->material = ContentKit::Paint(d, "White", kBeamRed);
    auto* laser = head->AddComponent<LazerScript>();
    laser->lineRenderer = line;
    laser->trainPrefab = "LaserEnd";
    // The cliff block the beam meets.
    GameObject* wall = ContentKit::AddVisual(
        d, parent, "LaserWall", ContentKit::RoundedBox(d, {1.5f, 3, 5}, 0.2f),
        ContentKit::MaterialNamed(d, "Stone"), OnGround(kLaserWall) + Vector3{0, 1.5f, 0});
    // Repeats the size of the visible block, so both must change together or the beam would stop
    // away from the drawn surface.
    wall->AddComponent<BoxCollider>()->SetSize({1.5f, 3, 5});
    wall->SetLayer(IslandLayers::kGround);
}

void PlaceStone(Device& d, Transform* parent, const StoneSpot& spot) {
    Vector3 base = OnGround(spot.at);
    // A horseshoe of rock open to the south, the stone filling its mouth.
    auto rock = ContentKit::Paint(d, "Stone", {0.5f, 0.48f, 0.46f, 1});
    // Offsets from the ground point, as two sides, a back and a roof. The sides are centred at 1.1
    // and 0.6 wide, so their inner faces lie at 0.8 and the mouth is 1.6 wide. The back starts at
    // z 0.65 and the roof's underside is at 2.
    const struct {
        Vector3 at, size;
    } walls[] = {{{-1.1f, 1, 0}, {0.6f, 2, 2.2f}},
                 {{1.1f, 1, 0}, {0.6f, 2, 2.2f}},
                 {{0, 1, 0.9f}, {1.6f, 2, 0.5f}},
                 {{0, 2.2f, 0}, {2.8f, 0.4f, 2.2f}}};
    for (auto& w : walls) {
        GameObject* g = ContentKit::AddVisual(d, parent, "NicheRock",
                                              ContentKit::RoundedBox(d, w.size, 0.12f), rock, base + w.at);
        // One box for each piece keeps the niche hollow; a single box around the whole rock would
        // fill the space for the hidden item.
        g->AddComponent<BoxCollider>()->SetSize(w.size);
        g->SetLayer(IslandLayers::kScenery);
    }
    GameObject* stone = d.CreateObject(spot.name, parent);
    // The stone is 1.7 wide in a 1.6 mouth, so it overlaps each side by 0.05 and leaves no gap
    // there. It spans z -1.2 to -0.5, leaving a pocket about 1.15 deep behind it.
    stone->transform().SetPosition(base + Vector3{0, 1, -0.85f});
    ContentKit::AddVisual(d, &stone->transform(), "Boulder",
                          ContentKit::RoundedBox(d, {1.7f, 1.9f, 0.7f}, 0.25f),
                          ContentKit::Paint(d, "Stone", {0.62f, 0.56f, 0.5f, 1}), {0, 0, 0});
    auto* body = stone->AddComponent<BoxCollider>();
    body->SetSize({1.7f, 1.9f, 0.7f});
    stone->AddComponent<NetworkObject>();
    auto* script = stone->AddComponent<BreakableStoneScript>();
    script->destructionParticles = "StoneDust";
    script->hiddenItem = WorldItemTemplate(spot.hiddenItem);
}

// Gives the altar two looks as sibling children, one for ready and one for cooling down. Their
// names come from MeteorAltars, so use those constants when renaming.
void PlaceAltar(Device& d, Transform* parent, EventManager& events) {
    GameObject* altar = d.CreateObject(MeteorAltars::kAltarName, parent);
    altar->transform().SetPosition(OnGround(kAltar));
    ContentKit::AddVisual(d, &altar->transform(), "Plinth",
                          ContentKit::RoundedBox(d, {1.6f, 1.0f, 1.6f}, 0.12f),
                          ContentKit::MaterialNamed(d, "Stone"), {0, 0.5f, 0});
    altar->AddComponent<BoxCollider>()->SetSize({1.6f, 1.0f, 1.6f});
    GameObject* ready = d.CreateObject(MeteorAltars::kNormalName, &altar->transform());
    ContentKit::AddVisual(d, &ready->transform(), "Star", ContentKit::Star(d, 0.45f, 0.12f),
                          ContentKit::Paint(d, "White", Color{1, 0, 1, 1}), {0, 1.6f, 0});
    // The prompt sits on the ready child, not on the altar, so it is tied to that child being
    // active.
    AddAltarPromptVolume(*ready, events);
    GameObject* cooling = d.CreateObject(MeteorAltars::kCooldownName, &altar->transform());
    ContentKit::AddVisual(d, &cooling->transform(), "Ember", ContentKit::Sphere(d, 0.3f, 10, 6),
                          ContentKit::Paint(d, "Stone", {0.25f, 0.2f, 0.25f, 1}), {0, 1.35f, 0});
    // The altar starts out ready, so only the star shows at first.
    cooling->SetActive(false);
}

} // namespace

// These names must match the strings set elsewhere here: trainPrefab in PlaceLaser,
// destructionParticles in PlaceStone and MeteorPrefab in PlaceWorldObjects.
void RegisterWorldObjectContent(Device& device) {
    device.Content().RegisterTemplate("LaserEnd", BuildLaserEnd);
    device.Content().RegisterTemplate("StoneDust", BuildStoneDust);
    device.Content().RegisterTemplate("Meteor", BuildMeteor);
}

void PlaceWorldObjects(Device& d, EventManager& events) {
    // Left at the origin, because PlaceLaser and PlaceStone pass world positions as offsets from
    // this parent. Moving it would shift the wall and niche rocks away from the ground they were
    // measured on.
    GameObject* root = d.CreateObject("WorldObjects");
    PlaceLaser(d, &root->transform());
    for (const StoneSpot& spot : kStones)
        PlaceStone(d, &root->transform(), spot);
    PlaceAltar(d, &root->transform(), events);
    for (Vector3 at : kMeteorSpots) {
        GameObject* spot = d.CreateObject("MeteorSpawnLocation", &root->transform());
        spot->transform().SetPosition(OnGround(at));
        // Appends without clearing, so a second call on the same EventManager would list each spot
        // twice.
        events.MeteorSpawnLocations.push_back(spot);
    }
    events.MeteorPrefab = "Meteor";
}

} // namespace bramble
