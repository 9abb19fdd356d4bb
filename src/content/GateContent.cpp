/*
 * Builds the four gated zones with their doors, drawbridge and cave lifts, the garage template,
 * and the hats with their pickups and menu. RegisterGateContent registers the garage and adds
 * hats, a hats button and zone rows to the player templates, while PlaceGates puts the scene
 * objects down. Two tables tie these halves together: a hat's position in kHats is its id for the
 * worn models, pickups and menu slots, and a zone's position in kZones links its gate to its row
 * in the zones menu. Reordering either table therefore changes what those ids mean. Moving parts
 * are driven by animator controllers that find their targets by object name, so those names must
 * match in both places.
 */
#include "content/GateContent.h"
#include "content/BuildingContent.h"
#include "content/ContentKit.h"
#include "content/IslandScene.h"
#include "content/PlayerTemplates.h"
#include "economy/CosmeticsHandler.h"
#include "economy/HatPickup.h"
#include "economy/PlayerHat.h"
#include "economy/ZoneGateHandler.h"
#include "economy/ZoneGateScreen.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkAnimator.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "player/MenuScreen.h"
#include "player/PlayerHandler.h"
#include "prompts/BlankPopupScript.h"
#include "prompts/BlankProximityDetector.h"
#include "prompts/LeverProximityDetector.h"
#include "prompts/PromptContent.h"
#include "world/BridgeScript.h"
#include "world/CaveLift.h"
#include "world/GarageDoorScript.h"
#include "world/KeyDoorScript.h"
#include <memory>

namespace bramble {

namespace {

using namespace GatePlaces;
using UiBuild::Box;
using UiBuild::Label;

// Enclosure uses the first two for its walls, and PlaceVault sizes the key door from kOpening.
// kLedgeHeight is shared by PlaceLedge, the hat spot on the ledge and PlaceKeyStash, which all
// have to agree on where the top of the plateau is.
constexpr float kWallHeight = 4.5f;
constexpr float kOpening = 3.2f;
constexpr float kLedgeHeight = 3.0f;

// ---------------------------------------------------------------- hats

enum class HatShape { None, Brim, Beanie, TopHat, Cap, Crown, Helmet, Tricorn, Flowers, Party };
// One row of the hat table. The row has no id field; its position in kHats is the id, so new hats
// belong at the end.
struct Hat {
    const char* name;
    HatShape shape;
    Color colour;
    bool limited;
    bool ownedAtStart;
};
// Index 0 is the bare head. Limited hats come from special places and are counted apart.
const Hat kHats[] = {
    {"No Hat", HatShape::None, {0.9f, 0.9f, 0.9f, 1}, false, true},
    {"Straw Hat", HatShape::Brim, {0.95f, 0.82f, 0.45f, 1}, false, true},
    {"Beanie", HatShape::Beanie, {0.85f, 0.33f, 0.31f, 1}, false, false},
    {"Top Hat", HatShape::TopHat, {0.17f, 0.13f, 0.2f, 1}, false, false},
    {"Cap", HatShape::Cap, {0.23f, 0.47f, 0.85f, 1}, false, true},
    {"Flower Crown", HatShape::Flowers, {0.42f, 0.76f, 0.29f, 1}, false, false},
    {"Miner Helmet", HatShape::Helmet, {0.96f, 0.77f, 0.26f, 1}, false, false},
    {"Pirate Hat", HatShape::Tricorn, {0.17f, 0.13f, 0.2f, 1}, false, false},
    {"Golden Crown", HatShape::Crown, {0.96f, 0.77f, 0.26f, 1}, true, false},
    {"Party Hat", HatShape::Party, {0.18f, 0.71f, 0.64f, 1}, true, false},
};
// Follows the table by itself, unlike kOrdinaryHats below.
constexpr int kHatCount = int(std::size(kHats));
// Kept by hand: ten rows less the bare head and the two limited hats leaves 7. Adding an ordinary
// hat without raising this makes the total given to CosmeticsHandler too low.
constexpr int kOrdinaryHats = 7;

// Where each found hat lies: in the zones, and one on the south beach.
struct HatSpot {
    // Index into kHats, which also becomes the pickup's HatID.
    int hat;
    Vector3 at;
};
// Above the game screen's canvases (0), below the banner (50) and the consent form (100).
constexpr int kMenuCanvasOrder = 5;

// A y of exactly 0 makes PlaceHatPickups drop the hat onto the ground at that x and z; any other y
// is used as it stands. The first number of each row must be a valid kHats index, since it is used
// without a range check.
const HatSpot kHatSpots[] = {
    {2, kGrove + Vector3{0, 0, 2}},
    {3, kVault + Vector3{-2, 0, -1}},
    {8, kVault + Vector3{2, 0, -1}},
    {5, kLedge + Vector3{0, kLedgeHeight, -1}},
    {6, kCaveBottom + Vector3{0, 0, 2}},
    {7, {0, 0, -44}},
};

// A hat's model, its brim at the origin, sized for the character's head.
GameObject* BuildHatModel(Device& d, Transform* parent, const Hat& hat) {
    // The root is returned even for the bare head, where it stays empty, so callers can move,
    // scale or hide the result without a null check.
    GameObject* root = d.CreateObject(hat.name, parent);
    if (hat.shape == HatShape::None) return root;
    auto main = ContentKit::Paint(d, "Default", hat.colour);
    auto band = ContentKit::Paint(d, "Default", "white");
    auto gold = ContentKit::Paint(d, "Default", "gold");
    // Hangs each part on the hat's root, so one move or scale of the root carries the whole hat.
    auto add = [&](const char* name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m, Vector3 at,
                   Vector3 scale = Vector3::One()) {
        ContentKit::AddVisual(d, &root->transform(), name, std::move(mesh), std::move(m), at, scale);
    };
    switch (hat.shape) {
    case HatShape::Brim:
        add("Brim", ContentKit::Cylinder(d, 0.42f, 0.03f, 12), main, {0, 0.015f, 0});
        add("Crown", ContentKit::Cylinder(d, 0.22f, 0.16f, 10), main, {0, 0.1f, 0});
        // The band's radius is a little larger than the crown's (0.225 against 0.22), so it shows
        // outside the crown instead of being buried in it. The top hat's band does the same with
        // 0.205 over 0.2.
        add("Band", ContentKit::Cylinder(d, 0.225f, 0.04f, 10), ContentKit::Paint(d, "Default", "roof"),
            {0, 0.05f, 0});
        break;
    case HatShape::Beanie:
        // The vertical scale flattens the sphere: 0.25 * 0.75 gives a height of about 0.19 above
        // its centre, which puts the top near 0.21, where the bobble sits.
        add("Dome", ContentKit::Sphere(d, 0.25f, 10, 6), main, {0, 0.02f, 0}, {1, 0.75f, 1});
        add("Cuff", ContentKit::Cylinder(d, 0.255f, 0.07f, 10), band, {0, 0.02f, 0});
        add("Bobble", ContentKit::Sphere(d, 0.07f, 8, 5), band, {0, 0.22f, 0});
        break;
    case HatShape::TopHat:
        add("Brim", ContentKit::Cylinder(d, 0.32f, 0.03f, 12), main, {0, 0.015f, 0});
        add("Tube", ContentKit::Cylinder(d, 0.2f, 0.34f, 12), main, {0, 0.2f, 0});
        add("Band", ContentKit::Cylinder(d, 0.205f, 0.05f, 12), ContentKit::Paint(d, "Default", "roof"),
            {0, 0.07f, 0});
        break;
    case HatShape::Cap:
        add("Dome", ContentKit::Sphere(d, 0.245f, 10, 6), main, {0, 0.0f, 0}, {1, 0.6f, 1});
        add("Peak", ContentKit::RoundedBox(d, {0.3f, 0.03f, 0.2f}, 0.01f), main, {0, 0.01f, 0.27f});
        break;
    case HatShape::Flowers:
        add("Wreath", ContentKit::Cylinder(d, 0.24f, 0.05f, 10), main, {0, 0.02f, 0});
        for (int i = 0; i < 6; ++i) {
            // Six flowers at steps of pi / 3, or 60 degrees, close the ring evenly. Flower 1 lands
            // at about x = 0.21, z = 0.12, and odd and even flowers alternate in colour.
            float a = float(i) * 3.14159265f / 3;
            Color c = i % 2 ? Color{1.0f, 0.55f, 0.7f, 1} : Color{1.0f, 0.95f, 0.5f, 1};
            add("Flower", ContentKit::Sphere(d, 0.06f, 6, 4), ContentKit::Paint(d, "Default", c),
                {0.24f * std::sin(a), 0.06f, 0.24f * std::cos(a)});
        }
        break;
    case HatShape::Helmet:
        add("Shell", ContentKit::Sphere(d, 0.26f, 10, 6), main, {0, 0.0f, 0}, {1, 0.8f, 1});
        add("Rim", ContentKit::Cylinder(d, 0.3f, 0.03f, 12), main, {0, 0.0f, 0});
        add("Lamp", ContentKit::Disc(d, 0.06f, 0.04f, 10), ContentKit::Paint(d, "Default", "lantern"),
            {0, 0.1f, 0.25f});
        break;
    case HatShape::Tricorn:
        // A cylinder with only three sides is a triangular plate, which gives the brim its three
        // corners.
        add("Brim", ContentKit::Cylinder(d, 0.34f, 0.05f, 3), main, {0, 0.03f, 0});
        add("Crown", ContentKit::Cylinder(d, 0.2f, 0.16f, 8), main, {0, 0.12f, 0});
        add("Skull", ContentKit::Disc(d, 0.05f, 0.02f, 8), band, {0, 0.12f, 0.2f});
        break;
    case HatShape::Crown:
        add("Ring", ContentKit::Cylinder(d, 0.22f, 0.1f, 8), main, {0, 0.05f, 0});
        for (int i = 0; i < 5; ++i) {
            // Five points share the full circle, 72 degrees apart, at radius 0.2, just inside the
            // ring's 0.22.
            float a = float(i) * 2 * 3.14159265f / 5;
            add("Point", ContentKit::Cone(d, 0.05f, 0.12f, 4), main, {0.2f * std::sin(a), 0.16f, 0.2f * std::cos(a)});
        }
        add("Jewel", ContentKit::Sphere(d, 0.04f, 6, 4), ContentKit::Paint(d, "Default", "roof"), {0, 0.06f, 0.22f});
        break;
    case HatShape::Party:
        add("Cone", ContentKit::Cone(d, 0.16f, 0.42f, 10), main, {0, 0.0f, 0});
        add("Pompom", ContentKit::Sphere(d, 0.06f, 6, 4), gold, {0, 0.44f, 0});
        break;
    // Already handled by the early return; the case keeps the switch covering every HatShape.
    case HatShape::None:
        break;
    }
    (void)gold;
    return root;
}

// The hats on a player's head, every one hidden but the worn one, on every copy of the player.
void AddPlayerHats(GameObject& root) {
    Device& d = root.device();
    // Looked up by path, so renaming either object in the player's model leaves that template with
    // no hats and no PlayerHat component.
    Transform* head = root.transform().Find("CharacterModel/Head");
    if (!head) return;
    auto* worn = root.AddComponent<PlayerHat>();
    GameObject* hats = d.CreateObject("Hats", head);
    // Hat models have their brim at the origin, so this one offset seats all of them on the head.
    hats->transform().SetLocalPosition({0, 0.4f, -0.01f});
    for (const Hat& hat : kHats) {
        GameObject* model = BuildHatModel(d, &hats->transform(), hat);
        model->SetActive(false);
        // The bare head still takes a place in the list, as a null entry, so that HatModels[i]
        // matches kHats[i]. Skipping it would shift every later hat by one; readers of the list
        // have to expect the null.
        worn->HatModels.push_back(hat.shape == HatShape::None ? nullptr : model);
    }
}

// The hats button on the player's screen, which opens the scene's hats menu.
void AddHatsButton(GameObject& root) {
    auto* player = root.GetComponent<PlayerHandler>();
    // A player template without a handler or a camera canvas is left without the button.
    if (!player || !player->CameraCanvasGameobject) return;
    Device& d = root.device();
    Button* button = UiBuild::BigButton(d, &player->CameraCanvasGameobject->transform(), "HatsButton", "HATS",
                                        {0, 0}, {0.55f, 0.35f, 0.8f, 1},
                                        [] {
                                            // The handler is looked up at each click and not
                                            // captured, because it belongs to the scene and is
                                            // created separately by BuildCosmetics. With no
                                            // handler present a click does nothing.
                                            if (CosmeticsHandler* c = CosmeticsHandler::Instance()) c->OpenCosmeticMenu();
                                        },
                                        {200, 90});
    auto* rect = button->gameObject().GetComponent<RectTransform>();
    // Anchors the button to the top left corner and then places it from there, 130 across and 470
    // down. This replaces the centre position passed to BigButton.
    rect->AnchorAt({0, 1});
    rect->anchoredPosition = {130, -470};
}

// ---------------------------------------------------------------- zones

struct Zone {
    // A zone's name and colour are used for its menu row, and the same colour goes to the gate's
    // flag and its notification, so one edit changes all of them.
    const char* name;
    // Counts from 1, while the zone's place in kZones counts from 0. PlaceZoneGate hands both to
    // the handler, so the two must not be mixed up.
    int gateID;
    Color colour;
};
// The order is fixed by use: each Place function names its zone by index, and AddZoneRows adds the
// covers in the same order.
const Zone kZones[] = {
    {"Pine Grove", 1, {0.42f, 0.76f, 0.29f, 1}},
    {"Old Vault", 2, {0.96f, 0.77f, 0.26f, 1}},
    {"Sky Ledge", 3, {0.31f, 0.76f, 0.91f, 1}},
    {"Deep Cave", 4, {0.85f, 0.33f, 0.31f, 1}},
};
// Adding a zone here without raising kGateCount, or the reverse, stops the build instead of
// leaving a gate without a row.
static_assert(std::size(kZones) == kGateCount);

// The zones menu lists the zones, each under a cover until its gate is passed on this device.
void AddZoneRows(GameObject& root) {
    auto* menus = root.GetComponent<MenuScreen>();
    auto* zones = root.GetComponent<ZoneGateScreen>();
    // Runs on the root of each extended player template; one that lacks either screen or the zones
    // menu is left as it is.
    if (!menus || !zones || !menus->ZonesMenu) return;
    Device& d = root.device();
    Transform* panel = &menus->ZonesMenu->transform();
    // The menu's own text is moved up and made smaller to clear space for the two rows of zones
    // below it.
    if (Transform* body = panel->Find("Body")) {
        if (auto* rect = body->gameObject().GetComponent<RectTransform>()) {
            rect->anchoredPosition = {0, 160};
            rect->sizeDelta = {820, 100};
        }
        if (auto* text = body->gameObject().GetComponent<Text>()) text->fontSize = 28;
    }
    for (size_t i = 0; i < std::size(kZones); ++i) {
        // Fills a two by two grid, left to right and then down: zone 0 at (-200, 50), 1 at (200,
        // 50), 2 at (-200, -70), 3 at (200, -70). With boxes of 380 by 100 this leaves a gap of 20
        // both ways.
        Vector2 at{i % 2 ? 200.0f : -200.0f, i < 2 ? 50.0f : -70.0f};
        Image* row = Box(d, panel, Str("Zone", i + 1), at, {380, 100}, kZones[i].colour);
        Label(d, &row->transform(), "Name", kZones[i].name, {0, 0}, {360, 90}, 36, Color::White());
        // The cover has the row's full size, so while it is active neither the zone's name nor its
        // colour shows.
        Image* cover = Box(d, &row->transform(), "Undiscovered", {0, 0}, {380, 100}, {0.2f, 0.22f, 0.28f, 1});
        Label(d, &cover->transform(), "Unknown", "???", {0, 0}, {360, 90}, 40, {0.7f, 0.72f, 0.78f, 1});
        // Added in table order, so cover i belongs to kZones[i]. This must match the index that
        // PlaceZoneGate stores in ContributionToIndex.
        zones->AllZoneContributables.push_back(&cover->gameObject());
    }
}

std::shared_ptr<AnimatorController> GateFlag() {
    // There is no transition back to Closed, so clearing the parameter does not lower a flag that
    // has been raised. "Flag" and "Star" are the names of the children that PlaceZoneGate creates
    // under FlagRoot.
    auto c = std::make_shared<AnimatorController>();
    c->AddBool(ZoneGateHandler::kDiscoveredParameter);
    c->AddState({"Closed", {{"Flag", Vector3{0, 1.4f, 0}, std::nullopt, std::nullopt}}, {{"Star", false}}, 0.01f});
    c->AddState({"Discovered", {{"Flag", Vector3{0, 3.3f, 0}, std::nullopt, std::nullopt}}, {{"Star", true}}, 1.2f});
    c->AddTransition("Closed", "Discovered", {{ZoneGateHandler::kDiscoveredParameter, AnimatorConditionMode::If}});
    return c;
}

GameObject* Solid(Device& d, Transform* parent, const char* name, Vector3 at, Vector3 size,
                  const std::shared_ptr<Material>& look) {
    GameObject* g = ContentKit::AddVisual(d, parent, name, ContentKit::RoundedBox(d, size, 0.12f), look, at);
    // The collider is a plain box of the full size, without the rounded edges of the mesh. Since
    // it sits on the returned object, a caller that rotates that object, as the ramps do, turns
    // the collision with it.
    g->AddComponent<BoxCollider>()->SetSize(size);
    g->SetLayer(IslandLayers::kScenery);
    return g;
}

Vector3 OnGround(Vector3 p) {
    // The incoming y is thrown away. A height offset has to be added to the result, as PlaceVault
    // does with the 0.4 that stands its chests on the floor.
    return {p.x, IslandHeight(p.x, p.z), p.z};
}

// An arch of two posts and a beam with the zone's flag, and the trigger the players pass.
void PlaceZoneGate(Device& d, Transform* parent, const Zone& zone, int index, Vector3 at, float yaw) {
    GameObject* gate = d.CreateObject(Str("ZoneGate", zone.gateID), parent);
    gate->transform().SetPositionAndRotation(at, Quaternion::Euler(0, yaw, 0));
    Transform* t = &gate->transform();
    auto wood = ContentKit::Paint(d, "Default", "wood");
    // The posts' inner faces are at 1.8 - 0.175 = 1.625 either side, which leaves a clear way 3.25
    // wide.
    for (float x : {-1.8f, 1.8f})
        Solid(d, t, "Post", {x, 1.6f, 0}, {0.35f, 3.2f, 0.35f}, wood);
    ContentKit::AddVisual(d, t, "Beam", ContentKit::RoundedBox(d, {4.1f, 0.4f, 0.45f}, 0.08f),
                          ContentKit::Paint(d, "Default", "woodDark"), {0, 3.3f, 0});
    ContentKit::AddVisual(d, t, "Pole", ContentKit::Cylinder(d, 0.05f, 2.4f, 6), ContentKit::Paint(d, "Default", "metal"),
                          {1.8f, 4.4f, 0});
    // The flag and star share this parent so that the Animator on it can find them by name. At 2.2
    // up, the flag's travel from 1.4 to 3.3 becomes 3.6 to 5.5 above the gate's foot, within the
    // pole's span of 3.2 to 5.6.
    GameObject* flagRoot = d.CreateObject("FlagRoot", t);
    flagRoot->transform().SetLocalPosition({1.8f, 2.2f, 0});
    GameObject* flag = ContentKit::AddVisual(d, &flagRoot->transform(), "Flag",
                                             ContentKit::RoundedBox(d, {0.9f, 0.55f, 0.06f}, 0.02f),
                                             ContentKit::Paint(d, "Default", zone.colour), {0, 1.4f, 0});
    (void)flag;
    // The x of -1.8 cancels FlagRoot's own 1.8, so the star is centred over the gate, at a height
    // of 2.2 + 1.55 = 3.75.
    GameObject* star = ContentKit::AddVisual(d, &flagRoot->transform(), "Star", ContentKit::Star(d, 0.35f, 0.08f),
                                             ContentKit::Paint(d, "Default", "gold"), {-1.8f, 1.55f, -0.25f});
    // Matches the Closed state, in which the star is off.
    star->SetActive(false);
    auto* animator = flagRoot->AddComponent<Animator>();
    // Built on the first call and shared by all the gates. It is held as const because a change to
    // it would affect every gate at once.
    static const std::shared_ptr<const AnimatorController> flagMotion = GateFlag();
    animator->SetController(flagMotion);

    auto* pass = gate->AddComponent<BoxCollider>();
    // The trigger is 3.3 wide against a clear way of 3.25, so nobody can walk between the posts
    // and miss it. It reaches from the gate's foot to a height of 3.
    pass->SetCenter({0, 1.5f, 0});
    pass->SetSize({3.3f, 3, 0.8f});
    pass->SetIsTrigger(true);
    auto* handler = gate->AddComponent<ZoneGateHandler>();
    handler->GateID = zone.gateID;
    handler->ContributionToIndex = index;
    handler->NotificationColor = zone.colour;
    handler->GateAnimator = animator;
}

// A square of rock walls around `centre`, open in the middle of the side that faces `open`.
void Enclosure(Device& d, Transform* parent, Vector3 centre, float half, Vector3 open) {
    auto rock = ContentKit::Paint(d, "Stone", "rock");
    // One ground height, taken at the centre, serves all four walls, so their tops are level even
    // on uneven ground. The 0.3 taken off below sinks their feet, which puts the wall from base -
    // 0.3 to base + 4.2.
    float base = IslandHeight(centre.x, centre.z);
    float y = base + kWallHeight * 0.5f - 0.3f;
    // A side is one wall thickness longer than the distance between opposite walls, so the corners
    // are filled. For half = 6 that is 12.8.
    const float t = 0.8f, side = half * 2 + t;
    for (Vector3 n : {Vector3{0, 0, -1}, Vector3{0, 0, 1}, Vector3{-1, 0, 0}, Vector3{1, 0, 0}}) {
        bool alongX = n.z != 0;
        Vector3 mid = centre + n * half;
        mid.y = y;
        // Compares by distance to allow for rounding. The open direction has to be one of the four
        // unit vectors in the loop; with any other value all the sides are built solid and the
        // zone has no way in.
        if ((n - open).SqrMagnitude() > 1e-4f) {
            Solid(d, parent, "ZoneWall", mid, alongX ? Vector3{side, kWallHeight, t} : Vector3{t, kWallHeight, side}, rock);
            continue;
        }
        // Two pieces either side of the opening.
        float piece = (side - kOpening) * 0.5f;
        // Example for half = 6: each piece is (12.8 - 3.2) / 2 = 4.8 long and its centre lies 1.6
        // + 2.4 = 4 from the middle, so it runs from the opening's edge at 1.6 to the corner at
        // 6.4.
        float offset = kOpening * 0.5f + piece * 0.5f;
        Vector3 along = alongX ? Vector3{1, 0, 0} : Vector3{0, 0, 1};
        for (float s : {-1.0f, 1.0f})
            Solid(d, parent, "ZoneWall", mid + along * (s * offset),
                  alongX ? Vector3{piece, kWallHeight, t} : Vector3{t, kWallHeight, piece}, rock);
    }
}

void Pine(Device& d, Transform* parent, Vector3 at, float size) {
    // The ground is sampled at each trunk, so the trees of one grove can stand at different
    // heights.
    at = OnGround(at);
    ContentKit::AddVisual(d, parent, "PineTrunk", ContentKit::Cylinder(d, 0.18f * size, 1.2f * size, 6),
                          ContentKit::Paint(d, "Default", "woodDark"), at + Vector3{0, 0.6f * size, 0});
    // Three cones, each narrower than the one below: radii 1.1, 0.85 and 0.6 before scaling by the
    // tree's size.
    for (int i = 0; i < 3; ++i)
        ContentKit::AddVisual(d, parent, "PineLeaves",
                              ContentKit::Cone(d, (1.1f - 0.25f * float(i)) * size, 1.3f * size, 7),
                              ContentKit::Paint(d, "Default", i % 2 ? "bushLeafLight" : "grassDeep"),
                              at + Vector3{0, (1.0f + 0.7f * float(i)) * size, 0});
}

void PlaceGrove(Device& d, Transform* parent) {
    Enclosure(d, parent, kGrove, 6, {0, 0, -1});
    // Placed 6 out from the centre on the open side, which is the line of the wall itself, so the
    // arch stands in the opening. Enclosure's half size and this offset must change together.
    PlaceZoneGate(d, parent, kZones[0], 0, OnGround(kGrove + Vector3{0, 0, -6}), 0);
    const Vector3 pines[] = {{-3.5f, 0, 3}, {3.5f, 0, 3.5f}, {-3.8f, 0, -2.5f}, {3.6f, 0, -2}, {0.5f, 0, 4.5f}};
    // The size cycles with the index through 0.9, 1.02 and 1.14, so neighbouring trees in the list
    // differ without any randomness.
    for (size_t i = 0; i < std::size(pines); ++i)
        Pine(d, parent, kGrove + pines[i], 0.9f + 0.12f * float(i % 3));
}

std::shared_ptr<AnimatorController> SwingOpen(const char* parameter, const char* part, float degrees) {
    // Transitions run both ways, so the part follows the parameter and closes again when it is
    // cleared. The part must be the name of an object below the Animator.
    auto c = std::make_shared<AnimatorController>();
    c->AddBool(parameter);
    c->AddState({"Closed", {{part, std::nullopt, Quaternion::Identity(), std::nullopt}}, {}, 0.8f});
    c->AddState({"Open", {{part, std::nullopt, Quaternion::Euler(0, degrees, 0), std::nullopt}}, {}, 1.2f});
    c->AddTransition("Closed", "Open", {{parameter, AnimatorConditionMode::If}});
    c->AddTransition("Open", "Closed", {{parameter, AnimatorConditionMode::IfNot}});
    return c;
}

void PlaceVault(Device& d, Transform* parent) {
    Enclosure(d, parent, kVault, 5, {0, 0, 1});
    // The key door fills the opening; it swings inwards on its hinge.
    Vector3 doorAt = OnGround(kVault + Vector3{0, 0, 5});
    GameObject* door = d.CreateObject("KeyDoor", parent);
    door->transform().SetPosition(doorAt);
    door->AddComponent<NetworkObject>();
    GameObject* hinge = d.CreateObject("Hinge", &door->transform());
    // The hinge sits at the opening's left edge and the panel is shifted back by the same 1.6, so
    // the closed panel is centred in the opening and turning the hinge swings it about its edge.
    // At 3.1 wide it clears each side by 0.05.
    hinge->transform().SetLocalPosition({-kOpening * 0.5f, 0, 0});
    GameObject* panel = Solid(d, &hinge->transform(), "Panel", {kOpening * 0.5f, 1.6f, 0}, {kOpening - 0.1f, 3.2f, 0.3f},
                              ContentKit::Paint(d, "Default", "woodDark"));
    panel->AddComponent<LockedDoor>();
    ContentKit::AddVisual(d, &panel->transform(), "Lock", ContentKit::RoundedBox(d, {0.4f, 0.5f, 0.4f}, 0.05f),
                          ContentKit::Paint(d, "Default", "gold"), {kOpening * 0.3f, 0, 0});
    auto* animator = door->AddComponent<Animator>();
    // Animates the hinge and not the panel; turning the panel would spin it about its middle.
    static const std::shared_ptr<const AnimatorController> swing =
        SwingOpen(KeyDoorScript::kOpenedParameter, "Hinge", 105);
    animator->SetController(swing);
    door->AddComponent<NetworkAnimator>();
    auto* script = door->AddComponent<KeyDoorScript>();
    script->animator = animator;
    // A child of the door and not of the hinge, so the prompt stays in front of the opening while
    // the panel swings. The positive z puts it on the outer side, since the vault opens towards
    // +z.
    GameObject* front = d.CreateObject("KeyDoorFront", &door->transform());
    front->transform().SetLocalPosition({0, 1, 1.2f});
    AddBlankPromptVolume(*front, "KeyDoorPanel", BlankPopupScript::kKeyDoor)->attacheddkeydoor = script;
    // Stands 3 from the centre while the door is at 5, so players coming in through the opening
    // meet the key door first and reach the gate's trigger after it.
    PlaceZoneGate(d, parent, kZones[1], 1, OnGround(kVault + Vector3{0, 0, 3}), 0);
    // Treasure on the floor.
    for (Vector3 at : {Vector3{-3, 0, -3}, Vector3{3, 0, -3.2f}})
        ContentKit::AddVisual(d, parent, "Chest", ContentKit::RoundedBox(d, {1.2f, 0.8f, 0.8f}, 0.08f),
                              ContentKit::Paint(d, "Default", "wood"), OnGround(kVault + at) + Vector3{0, 0.4f, 0});
}

std::shared_ptr<AnimatorController> Drawbridge() {
    // The deck's origin is at the near ledge and its planks run towards -z, so an 80 degree turn
    // about x lifts the far end almost upright. The identity rotation lays it flat across the gap.
    auto c = std::make_shared<AnimatorController>();
    c->AddBool(BridgeScript::kDownParameter);
    c->AddState({"Up", {{"Deck", std::nullopt, Quaternion::Euler(80, 0, 0), std::nullopt}}, {}, 1.5f});
    c->AddState({"Down", {{"Deck", std::nullopt, Quaternion::Identity(), std::nullopt}}, {}, 1.5f});
    c->AddTransition("Up", "Down", {{BridgeScript::kDownParameter, AnimatorConditionMode::If}});
    c->AddTransition("Down", "Up", {{BridgeScript::kDownParameter, AnimatorConditionMode::IfNot}});
    return c;
}

// A high ledge with its ramp on the near side of a gap, the ledge zone on the far side and the
// drawbridge between them.
void PlaceLedge(Device& d, Transform* parent) {
    auto rock = ContentKit::Paint(d, "Stone", "rock");
    float base = IslandHeight(kLedge.x, kLedge.z);
    float top = base + kLedgeHeight;
    // The zone: a plateau 10 by 10; the near ledge ends a gap short of it, its ramp coming up from
    // the meadow.
    const float gap = 4, nearLength = 4, rampLength = 7;
    // The block is 4 tall with its centre at base + 1, so it spans base - 1 to base + 3. The
    // buried part hides gaps over uneven ground and the top lands exactly on kLedgeHeight. The
    // near ledge is built the same way.
    Solid(d, parent, "LedgePlateau", {kLedge.x, base + kLedgeHeight * 0.5f - 0.5f, kLedge.z},
          {10, kLedgeHeight + 1, 10}, rock);
    // Everything on the near side is laid out from this line: the plateau ends at z + 5, the gap
    // reaches to z + 9, the near ledge to z + 13 and the ramp to z + 20.
    const float nearEdge = kLedge.z + 5 + gap;
    Solid(d, parent, "LedgeNear", {kLedge.x, base + kLedgeHeight * 0.5f - 0.5f, nearEdge + nearLength * 0.5f},
          {6, kLedgeHeight + 1, nearLength}, rock);
    // A rise of 3 over a run of 7 gives about 23.2 degrees. The slab's length is the slant,
    // sqrt(49 + 9) = 7.62, plus 0.4 so that its ends overlap the ledge and the ground.
    float slope = std::atan2(kLedgeHeight, rampLength) * 180.0f / 3.14159265f;
    GameObject* ramp = Solid(d, parent, "LedgeRamp",
                             {kLedge.x, base + kLedgeHeight * 0.5f - 0.25f, nearEdge + nearLength + rampLength * 0.5f},
                             {6, 0.5f, std::sqrt(rampLength * rampLength + kLedgeHeight * kLedgeHeight) + 0.4f},
                             ContentKit::Paint(d, "Default", "path"));
    // A positive turn about x lowers the +z end, which is the end away from the ledge.
    ramp->transform().SetRotation(Quaternion::Euler(slope, 0, 0));

    GameObject* bridge = d.CreateObject("LedgeBridge", parent);
    // The origin is the top edge of the near ledge, because the deck turns about this point.
    bridge->transform().SetPosition({kLedge.x, top, nearEdge});
    GameObject* deck = d.CreateObject("Deck", &bridge->transform());
    // The planks run from 0.2 on the near ledge to 4.4 out, 0.4 beyond the 4 wide gap, so the
    // lowered deck rests on both sides. Their centre is half their thickness down, which keeps the
    // walking surface level with the ledges.
    Solid(d, &deck->transform(), "Planks", {0, -0.15f, -gap * 0.5f - 0.1f}, {2.6f, 0.3f, gap + 0.6f}, ContentKit::Paint(d, "Default", "wood"));
    for (float x : {-1.2f, 1.2f})
        ContentKit::AddVisual(d, &deck->transform(), "Rail", ContentKit::RoundedBox(d, {0.15f, 0.5f, gap + 0.6f}, 0.04f),
                              ContentKit::Paint(d, "Default", "woodDark"), {x, 0.25f, -gap * 0.5f - 0.1f});
    auto* animator = bridge->AddComponent<Animator>();
    static const std::shared_ptr<const AnimatorController> motion = Drawbridge();
    animator->SetController(motion);
    auto* script = bridge->AddComponent<BridgeScript>();
    script->bridgeanimator = animator;
    script->BridgeID = 1;

    GameObject* lever = d.CreateObject("BridgeLever", parent);
    // The lever stands on the near ledge as an object of its own, outside the bridge, so it stays
    // put when the deck moves and can be reached before the bridge is down.
    lever->transform().SetPosition({kLedge.x + 2.2f, top, nearEdge + 1.2f});
    ContentKit::AddVisual(d, &lever->transform(), "Base", ContentKit::RoundedBox(d, {0.5f, 0.3f, 0.5f}, 0.05f),
                          ContentKit::Paint(d, "Default", "metal"), {0, 0.15f, 0});
    GameObject* handle = ContentKit::AddVisual(d, &lever->transform(), "Handle", ContentKit::Cylinder(d, 0.05f, 0.9f, 6),
                                               ContentKit::Paint(d, "Default", "woodDark"), {0, 0.6f, 0});
    handle->transform().SetLocalRotation(Quaternion::Euler(25, 0, 0));
    ContentKit::AddVisual(d, &handle->transform(), "Knob", ContentKit::Sphere(d, 0.1f, 8, 5),
                          ContentKit::Paint(d, "Default", "roof"), {0, 0.45f, 0});
    auto* reach = lever->AddComponent<SphereCollider>();
    reach->SetRadius(2.5f);
    reach->SetIsTrigger(true);
    auto* prompt = lever->AddComponent<LeverProximityDetector>();
    prompt->uiPanelPrefab = "LeverPanel";
    prompt->IsMapBridge = true;
    // Links this lever to the one bridge built above; the detector has no other reference to it
    // here.
    prompt->bridge = script;

    // Uses the plateau's top and not OnGround, which would give the height of the terrain
    // underneath. At z + 3.5 the arch stands just past the end of the lowered deck, which reaches
    // z + 4.6.
    PlaceZoneGate(d, parent, kZones[2], 2, {kLedge.x, top, kLedge.z + 3.5f}, 0);
}

// The cave: a rock mouth on the meadow with the lift cage; far below, a hall and a long ramp down
// to the deepest chamber, lit by crystals.
void PlaceCave(Device& d, Transform* parent) {
    auto rock = ContentKit::Paint(d, "Stone", "rock");
    auto dark = ContentKit::Paint(d, "Stone", Color{0.32f, 0.3f, 0.34f, 1});
    Vector3 mouth = OnGround(kCaveMouth);
    // The two side rocks leave a passage 3.2 wide, from -1.6 to 1.6. The back rock closes its end
    // and the top rock starts at 3.4, sinking 0.2 into the sides so that no slit shows.
    Solid(d, parent, "CaveRock", mouth + Vector3{-2.3f, 1.8f, 1.5f}, {1.4f, 3.6f, 4.4f}, rock);
    Solid(d, parent, "CaveRock", mouth + Vector3{2.3f, 1.8f, 1.5f}, {1.4f, 3.6f, 4.4f}, rock);
    Solid(d, parent, "CaveRock", mouth + Vector3{0, 1.8f, 4.2f}, {6, 3.6f, 1.2f}, rock);
    Solid(d, parent, "CaveRock", mouth + Vector3{0, 4.0f, 1.8f}, {6.4f, 1.2f, 5.6f}, rock);
    PlaceZoneGate(d, parent, kZones[3], 3, mouth + Vector3{0, 0, -0.8f}, 0);

    // The hall under the hill, its floor at -52, and the ramp to the chamber at the bottom.
    const float hall = -52, bottom = kCaveBottom.y;
    // Only x is taken from the mouth. The z values below are world positions: the hall runs from
    // 33.5 to 40.5, the ramp to 50.5 and the chamber to 56.5. Moving kCaveMouth in z would leave
    // the underground part behind, and kCaveBottom has to stay over the chamber's floor.
    const Vector3 c{kCaveMouth.x, 0, 0};
    Solid(d, parent, "CaveFloor", {c.x, hall - 0.5f, 37}, {8, 1, 7}, dark);
    const float rampFrom = 40.5f, rampTo = 50.5f;
    // The hall must be higher than the bottom, so that this is positive and the ramp goes down
    // towards +z. Slab length and angle are worked out as for the ledge ramp, here with 0.6 of
    // overlap.
    float drop = hall - bottom;
    float slope = std::atan2(drop, rampTo - rampFrom) * 180.0f / 3.14159265f;
    GameObject* ramp = Solid(d, parent, "CaveRamp", {c.x, (hall + bottom) * 0.5f - 0.25f, (rampFrom + rampTo) * 0.5f},
                             {8, 0.5f, std::sqrt(drop * drop + (rampTo - rampFrom) * (rampTo - rampFrom)) + 0.6f}, dark);
    ramp->transform().SetRotation(Quaternion::Euler(slope, 0, 0));
    Solid(d, parent, "CaveFloor", {c.x, bottom - 0.5f, 53.5f}, {8, 1, 6}, dark);
    // Walls and roof.
    const float low = bottom - 1, high = hall + 6;
    Solid(d, parent, "CaveWall", {c.x - 4.4f, (low + high) * 0.5f, 45}, {0.8f, high - low, 24}, rock);
    Solid(d, parent, "CaveWall", {c.x + 4.4f, (low + high) * 0.5f, 45}, {0.8f, high - low, 24}, rock);
    Solid(d, parent, "CaveWall", {c.x, (low + high) * 0.5f, 33.1f}, {9.6f, high - low, 0.8f}, rock);
    Solid(d, parent, "CaveWall", {c.x, (low + high) * 0.5f, 56.9f}, {9.6f, high - low, 0.8f}, rock);
    Solid(d, parent, "CaveRoof", {c.x, high + 0.4f, 45}, {9.6f, 0.8f, 24}, rock);
    const struct {
        Vector3 at;
        Color colour;
        float size;
    } crystals[] = {{{-3.5f, bottom, 55.5f}, {0.55f, 0.35f, 0.8f, 1}, 1.2f},
                    {{3.4f, bottom, 52}, {0.31f, 0.76f, 0.91f, 1}, 0.9f},
                    {{-3.3f, hall, 35}, {0.31f, 0.76f, 0.91f, 1}, 0.7f},
                    {{3.3f, (hall + bottom) * 0.5f, 45}, {0.55f, 0.35f, 0.8f, 1}, 0.8f}};
    // The table's x is relative to the shaft and its y and z are world values, hence the c.x added
    // alone. The crystals use AddVisual and not Solid, so no box collider is added for them here.
    for (const auto& k : crystals) {
        auto glow = ContentKit::Paint(d, "White", k.colour);
        ContentKit::AddVisual(d, parent, "Crystal", ContentKit::Cone(d, 0.35f * k.size, 1.6f * k.size, 5), glow,
                              Vector3{c.x, 0, 0} + k.at + Vector3{0, 0.8f * k.size, 0});
    }

    // The lift cages: one at the mouth, one in the hall; each lets the player out beside the other.
    GameObject* arrivalBelow = d.CreateObject("CaveArrival", parent);
    // Lies at z = 37.5, clear of the upward lift's trigger, which covers 34 to 35.2. An arrival
    // point inside that trigger would put the player straight back into a lift.
    arrivalBelow->transform().SetPosition({c.x, hall + 1.0f, 37.5f});
    GameObject* arrivalAbove = d.CreateObject("CaveExit", parent);
    // Three in front of the mouth, outside both the downward lift's trigger and the zone gate, and
    // turned to face away from the cave.
    arrivalAbove->transform().SetPositionAndRotation(mouth + Vector3{0, 1.0f, -3.0f}, Quaternion::Euler(0, 180, 0));
    // Both arrival points are created before the cages, because each cage needs its destination
    // when it is built.
    auto cage = [&](const char* name, Vector3 at, GameObject* to) {
        GameObject* lift = d.CreateObject(name, parent);
        lift->transform().SetPosition(at);
        ContentKit::AddVisual(d, &lift->transform(), "Pad", ContentKit::Cylinder(d, 0.8f, 0.12f, 8),
                              ContentKit::Paint(d, "Default", "metal"), {0, 0.06f, 0});
        for (float x : {-0.75f, 0.75f})
            ContentKit::AddVisual(d, &lift->transform(), "Bar", ContentKit::Cylinder(d, 0.05f, 2.4f, 6),
                                  ContentKit::Paint(d, "Default", "woodDark"), {x, 1.2f, 0.3f});
        auto* zone = lift->AddComponent<BoxCollider>();
        zone->SetCenter({0, 1, 0});
        zone->SetSize({1.4f, 2, 1.2f});
        zone->SetIsTrigger(true);
        lift->AddComponent<CaveLift>()->Destination = to;
    };
    cage("CaveLiftDown", mouth + Vector3{0, 0, 2.2f}, arrivalBelow);
    cage("CaveLiftUp", {c.x, hall, 34.6f}, arrivalAbove);
}

// ---------------------------------------------------------------- garage

std::shared_ptr<AnimatorController> RollUpDoor() {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool(GarageDoorScript::kStateParameter);
    // The closed height matches the panel's starting position in BuildGarage. Open, the panel is
    // turned flat and moved back by 1.2, so its 2.25 length lies inside at height 2.35, under the
    // roof's lower face at 2.6.
    c->AddState({"Closed", {{"Panel", Vector3{0, 1.15f, 0}, Quaternion::Identity(), std::nullopt}}, {}, 0.9f});
    c->AddState({"Open", {{"Panel", Vector3{0, 2.35f, 1.2f}, Quaternion::Euler(90, 0, 0), std::nullopt}}, {}, 0.9f});
    c->AddTransition("Closed", "Open", {{GarageDoorScript::kStateParameter, AnimatorConditionMode::If}});
    c->AddTransition("Open", "Closed", {{GarageDoorScript::kStateParameter, AnimatorConditionMode::IfNot}});
    return c;
}

void BuildGarage(GameObject& root) {
    Device& d = root.device();
    BoxStructure shape;
    // In order: back wall, two side walls, roof, and the lintel over the doorway. The -z side has
    // no wall, because the door fills it.
    shape.boxes = {{{0, 1.3f, 1.85f}, {3.9f, 2.6f, 0.2f}},
                   {{-1.85f, 1.3f, 0}, {0.2f, 2.6f, 3.9f}},
                   {{1.85f, 1.3f, 0}, {0.2f, 2.6f, 3.9f}},
                   {{0, 2.7f, 0}, {4.1f, 0.2f, 4.1f}},
                   {{0, 2.45f, -1.85f}, {3.9f, 0.3f, 0.2f}}};
    // The tested space is smaller than the garage's outer size: 3.6 across against 3.9, and from
    // 0.1 to 2.5 in height.
    shape.overlapCenter = {0, 1.3f, 0};
    shape.overlapSize = {3.6f, 2.4f, 3.6f};
    shape.footprint = {3.9f, 3.9f};
    // The roof's upper face: its centre at 2.7 plus half its thickness.
    shape.top = 2.8f;
    BuildBoxStructure(root, "Garage", shape);

    GameObject* door = d.CreateObject("GarageDoor", &root.transform());
    door->transform().SetLocalPosition({0, 0, -1.85f});
    GameObject* panel = d.CreateObject("Panel", &door->transform());
    panel->transform().SetLocalPosition({0, 1.15f, 0});
    auto slats = ContentKit::Paint(d, "Default", "metal");
    // Slats 0.54 tall at steps of 0.56 leave seams of 0.02. Their centres are at -0.84, -0.28,
    // 0.28 and 0.84, so the set is centred on the panel.
    for (int i = 0; i < 4; ++i)
        ContentKit::AddVisual(d, &panel->transform(), "Slat", ContentKit::RoundedBox(d, {3.4f, 0.54f, 0.08f}, 0.03f),
                              slats, {0, -0.84f + 0.56f * float(i), 0});
    // One collider covers all the slats and sits on the animated panel, so the way is blocked when
    // the door is down and clears as it rolls up. Closed, it reaches 2.275, just under the lintel
    // at 2.3.
    auto* body = panel->AddComponent<BoxCollider>();
    body->SetSize({3.4f, 2.25f, 0.1f});
    panel->SetLayer(IslandLayers::kScenery);
    auto* animator = door->AddComponent<Animator>();
    static const std::shared_ptr<const AnimatorController> roll = RollUpDoor();
    animator->SetController(roll);
    // The script is on the structure's root while the Animator is on the door below it, so it has
    // to be given the reference.
    auto* script = root.AddComponent<GarageDoorScript>();
    script->GarageDoorAnimator = animator;
    // Hung on the door and not on the panel, so the prompt stays in front of the garage while the
    // panel moves.
    GameObject* front = d.CreateObject("GarageDoorFront", &door->transform());
    front->transform().SetLocalPosition({0, 1, -1.0f});
    AddBlankPromptVolume(*front, "GarageDoorPanel", BlankPopupScript::kGarageDoor)->attachedgaragedoor = script;
}

// ---------------------------------------------------------------- hats menu and pickups

void PlaceHatPickups(Device& d, Transform* parent) {
    for (const HatSpot& spot : kHatSpots) {
        Vector3 at = spot.at;
        // Zero stands for "on the ground" here, so a spot cannot ask for a true height of 0.
        if (at.y == 0) at = OnGround(at);
        GameObject* pickup = d.CreateObject(Str("HatPickup", spot.hat), parent);
        pickup->transform().SetPosition(at);
        ContentKit::AddVisual(d, &pickup->transform(), "Plinth", ContentKit::Cylinder(d, 0.45f, 0.4f, 8),
                              ContentKit::Paint(d, "Default", "signBoard"), {0, 0.2f, 0});
        GameObject* model = BuildHatModel(d, &pickup->transform(), kHats[spot.hat]);
        // Puts the brim just above the plinth, whose top is at 0.4. The model is enlarged 1.6
        // times from its size on a head.
        model->transform().SetLocalPosition({0, 0.45f, 0});
        model->transform().SetLocalScale({1.6f, 1.6f, 1.6f});
        auto* touch = pickup->AddComponent<SphereCollider>();
        touch->SetRadius(1.0f);
        touch->SetCenter({0, 0.8f, 0});
        touch->SetIsTrigger(true);
        pickup->AddComponent<HatPickup>()->HatID = spot.hat;
    }
}

void BuildCosmetics(Device& d) {
    GameObject* holder = d.CreateObject("CosmeticsHandler");
    auto* cosmetics = holder->AddComponent<CosmeticsHandler>();
    // Fills three lists side by side, each in table order, so one hat id reads its name, ownership
    // and limited flag.
    for (const Hat& hat : kHats) {
        cosmetics->HatNames.push_back(hat.name);
        cosmetics->HatsOwned.push_back(hat.ownedAtStart);
        cosmetics->IsLimited.push_back(hat.limited);
    }
    cosmetics->TotalHats = kOrdinaryHats;

    // A canvas of its own above the game screen: the open menu covers the boards and the HUD
    // rather than showing them over its slots.
    GameObject* menuCanvas = d.CreateObject("CosmeticsCanvas");
    menuCanvas->AddComponent<Canvas>()->sortOrder = kMenuCanvasOrder;
    Transform* canvas = &menuCanvas->transform();
    // Four slots a row: the menu fits across a phone held upright (1080 canvas units wide).
    Image* panel = Box(d, canvas, "CosmeticMenu", {0, 0}, {1000, 760}, {0.16f, 0.2f, 0.3f, 1});
    Transform* p = &panel->transform();
    Label(d, p, "Title", "HATS", {0, 310}, {1000, 90}, 72, Color::White());
    cosmetics->FoundHatsText = Label(d, p, "FoundHatsText", "", {0, 235}, {1000, 60}, 36, {1.0f, 0.85f, 0.3f, 1});
    // The listeners hold this reference and test it before use, so a click without a live handler
    // does nothing.
    Ref<CosmeticsHandler> self = cosmetics;
    for (int i = 0; i < kHatCount; ++i) {
        Vector2 at{-348.0f + 232.0f * float(i % 4), i < 4 ? 90.0f : -120.0f};
        Image* slot = Box(d, p, Str("HatSlot", i), at, {220, 190}, {0.93f, 0.9f, 0.84f, 1});
        auto* button = slot->gameObject().AddComponent<Button>();
        // The index is captured by value; a reference to the loop variable would no longer be
        // valid when the button is clicked.
        button->onClick.AddListener([self, i] {
            if (self) self->EquipHat(i);
        });
        Box(d, &slot->transform(), "Swatch", {0, 28}, {110, 76}, kHats[i].colour);
        // Room for a long name ("Flower Crown") on two lines under the swatch.
        Label(d, &slot->transform(), "Name", kHats[i].name, {0, -52}, {206, 72}, 28, UiBuild::kInk);
        // Neither this cover nor the WORN label is stored on its own. Only the slot is handed
        // over, so code that wants them has to go through the slot's children, where their names
        // matter.
        Image* locked = Box(d, &slot->transform(), "Locked", {0, 0}, {220, 190}, {0.1f, 0.12f, 0.16f, 0.85f});
        Label(d, &locked->transform(), "Mark", "?", {0, 10}, {210, 120}, 80, {0.75f, 0.78f, 0.85f, 1});
        Text* worn = Label(d, &slot->transform(), "Worn", "WORN", {0, 78}, {210, 36}, 28, {0.2f, 0.6f, 0.2f, 1});
        // The bare head, slot 0, is the one marked as worn at first.
        worn->gameObject().SetActive(i == 0);
        cosmetics->HatSlots.push_back(&slot->gameObject());
    }
    UiBuild::BigButton(d, p, "CloseButton", "CLOSE", {0, -310}, {0.85f, 0.33f, 0.31f, 1}, [self] {
        if (self) self->CloseCosmeticMenu();
    }, {360, 100});
    cosmetics->CosmeticMenu = &panel->gameObject();
    // The menu is hidden only after it is complete, so it stays closed until OpenCosmeticMenu is
    // called.
    panel->gameObject().SetActive(false);
}

} // namespace

void RegisterGateContent(Device& device) {
    // The trait makes the garage part of the plot's saved data, like the farm structures.
    device.Content().RegisterTemplate("Garage", BuildGarage, TemplateTraits{.savedWithPlot = true});
    // The three steps do not depend on each other; each one checks for the parts it needs and
    // leaves the template alone if they are missing.
    ExtendPlayerTemplates(device, [](GameObject& root) {
        AddPlayerHats(root);
        AddHatsButton(root);
        AddZoneRows(root);
    });
}

GameObject* PlaceKeyStash(Device& d) {
    GameObject* stash = d.CreateObject("KeyStash");
    // Works out the plateau's top in the same way as PlaceLedge; if one changes and the other does
    // not, the stash floats or sinks.
    float top = IslandHeight(kLedge.x, kLedge.z) + kLedgeHeight;
    stash->transform().SetPosition({kLedge.x + 2, top + 0.4f, kLedge.z + 1});
    stash->transform().SetRotation(Quaternion::Euler(0, 30, 0));
    // Only an empty, placed and turned object is made here; it is left to the caller to fill it.
    return stash;
}

void PlaceGates(Device& d) {
    GameObject* root = d.CreateObject("Zones");
    Transform* t = &root->transform();
    // Each call takes its positions from the shared constants and the terrain height, not from
    // objects placed by an earlier call. The zones and pickups go under one root, while
    // BuildCosmetics makes objects of its own outside it.
    PlaceGrove(d, t);
    PlaceVault(d, t);
    PlaceLedge(d, t);
    PlaceCave(d, t);
    PlaceHatPickups(d, t);
    BuildCosmetics(d);
}

} // namespace bramble
