#include "content/VehicleContent.h"
#include "content/ContentKit.h"
#include "content/IslandScene.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiBuild.h"
#include "persistence/PlotSaveSystem.h"
#include "player/PlayerHandler.h"
#include "prompts/PromptContent.h"
#include "engine/physics/WheelCollider.h"
#include "engine/animation/Animator.h"
#include "engine/net/NetworkAnimator.h"
#include "vehicles/BoatRoute.h"
#include "vehicles/BoatScript.h"
#include "vehicles/CarController.h"
#include "vehicles/DockScript.h"
#include "vehicles/SubmarineHandler.h"
#include "vehicles/SubmarinePhysics.h"
#include "vehicles/VehiclePopupScript.h"
#include "vehicles/VehicleProximityDetector.h"
#include "vehicles/VehicleScript.h"
#include <cmath>

namespace bramble {

namespace VehiclePlacesJetty {
constexpr Vector3 kStart{14, 0.35f, -44};
constexpr Vector3 kEnd{14, 0.35f, -62};
} // namespace VehiclePlacesJetty

namespace {

// Rays and the camera pass through a vehicle's own body: its ground probes start inside it.
constexpr int kIgnoreRaycast = 2;

void VehiclePanel(GameObject& root) {
    Device& d = root.device();
    auto* popup = root.AddComponent<VehiclePopupScript>();
    Button* enter = PanelFrame(root, {340, 150}, "Drive");
    popup->VehicleName = UiBuild::Label(d, &root.transform(), "VehicleName", "", {0, 30}, {320, 50}, 36,
                                        Color::White(), UiFontStyle::Regular);
    Ref<VehiclePopupScript> self = popup;
    enter->onClick.AddListener([self] {
        if (self) self->EnterVehicle();
    });
}

struct VehicleShape {
    const char* name;
    Vector3 body;       // the parked box
    float driverRadius; // the driven capsule
    float bodyLift = 0; // how far the box rides above the root (a wheel car stands on its springs)
};

// The parts every vehicle has: the parked body, the driven capsule, the network identity and
// the enter prompt. Returns the part that carries the model.
VehicleScript& VehicleBase(GameObject& root, const VehicleShape& shape) {
    Device& d = root.device();
    root.SetLayer(kIgnoreRaycast);
    // One the player bought and parked on the plot is saved with it; the island's own are not.
    root.SetTag(PlotSaveSystem::kSaveableTag);
    // A driver hands it back by leaving the game; it is never taken away with them.
    root.AddComponent<NetworkObject>()->DontDestroyWithOwner = true;
    root.AddComponent<NetworkTransform>()->authority = NetworkTransform::Authority::Owner;
    auto* vehicle = root.AddComponent<VehicleScript>();
    vehicle->VehicleName = shape.name;

    auto* box = root.AddComponent<BoxCollider>();
    box->SetSize(shape.body);
    box->SetCenter({0, shape.body.y * 0.5f + 0.1f + shape.bodyLift, 0});
    vehicle->SinkBoxCollider = box;
    auto* body = root.AddComponent<Rigidbody>();
    body->SetMass(800);
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    vehicle->SinkRigidbody = body;

    // A wheel car's controller is only its seat: it never moves and stays off, so it sits on
    // a child of its own rather than inside the body the wheels carry.
    GameObject& driven = shape.bodyLift > 0 ? *d.CreateObject("Seat", &root.transform()) : root;
    // The driver sits the seat distance ahead of it: in the middle of the car.
    if (&driven != &root) driven.transform().SetLocalPosition({0, shape.bodyLift, -PlayerHandler::kSeatForward});
    auto* car = driven.AddComponent<CharacterController>();
    car->radius = shape.driverRadius;
    car->height = std::max(shape.body.y + 0.4f, shape.driverRadius * 2 + 0.1f);
    // Its bottom reaches just below the height the vehicle rests at, so it touches the ground
    // (and the sea) it drives over.
    car->center = {0, car->height * 0.5f - 0.1f, 0};
    car->stepOffset = 0.4f;
    car->SetEnabled(false);
    vehicle->car = car;

    GameObject* prompt = d.CreateObject("EnterPrompt", &root.transform());
    prompt->SetLayer(kIgnoreRaycast);
    auto* volume = prompt->AddComponent<BoxCollider>();
    volume->SetSize(shape.body + Vector3{3, 1, 3});
    volume->SetCenter({0, shape.body.y * 0.5f, 0});
    volume->SetIsTrigger(true);
    auto* detector = prompt->AddComponent<VehicleProximityDetector>();
    detector->uiPanelPrefab = "VehiclePanel";
    detector->vehicle = vehicle;
    vehicle->AssociatedProximityDetector = prompt;
    return *vehicle;
}

// A part the driver's capsule replaces while driving: solid only while parked.
GameObject* Solid(GameObject* part, VehicleScript& vehicle, Vector3 size) {
    part->AddComponent<BoxCollider>()->SetSize(size);
    part->SetLayer(IslandLayers::kScenery);
    vehicle.ToDisble.push_back(part);
    return part;
}

void Wheels(Device& d, Transform* root, float halfTrack, float axle, float radius, float width) {
    auto tyre = ContentKit::Paint(d, "Black", {0.16f, 0.15f, 0.17f, 1});
    auto hub = ContentKit::Paint(d, "White", "metal");
    for (float x : {-halfTrack, halfTrack})
        for (float z : {-axle, axle}) {
            GameObject* wheel = ContentKit::AddVisual(d, root, "Wheel", ContentKit::Cylinder(d, radius, width, 14),
                                                      tyre, {x, radius, z});
            wheel->transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
            ContentKit::AddVisual(d, &wheel->transform(), "Hub", ContentKit::Cylinder(d, radius * 0.45f, width + 0.04f, 10),
                                  hub, {0, 0, 0});
        }
}

// The tutorial's truck: a red cab with a windscreen and a wooden bed behind it.
void Truck(GameObject& root) {
    Device& d = root.device();
    VehicleScript& vehicle = VehicleBase(root, {"Truck", {2.2f, 1.9f, 4.4f}, 1.1f});
    Transform* t = &root.transform();
    auto red = ContentKit::Paint(d, "Red", {0.85f, 0.27f, 0.24f, 1});
    auto wood = ContentKit::Paint(d, "Wood", "wood");
    auto glass = ContentKit::MaterialNamed(d, "Glass");
    auto lamp = ContentKit::Paint(d, "White", "lantern");
    GameObject* chassis = ContentKit::AddVisual(d, t, "Chassis", ContentKit::RoundedBox(d, {2.2f, 0.5f, 4.4f}, 0.1f),
                                                red, {0, 0.75f, 0});
    Solid(chassis, vehicle, {2.2f, 0.5f, 4.4f});
    GameObject* cab = ContentKit::AddVisual(d, t, "Cab", ContentKit::RoundedBox(d, {2.0f, 1.0f, 1.5f}, 0.12f), red,
                                            {0, 1.5f, 1.2f});
    Solid(cab, vehicle, {2.0f, 1.0f, 1.5f});
    ContentKit::AddVisual(d, t, "Windscreen", ContentKit::RoundedBox(d, {1.7f, 0.55f, 0.06f}, 0.02f), glass,
                          {0, 1.65f, 1.96f});
    ContentKit::AddVisual(d, t, "Bed", ContentKit::RoundedBox(d, {2.1f, 0.12f, 2.3f}, 0.03f), wood, {0, 1.06f, -0.95f});
    for (float x : {-1.0f, 1.0f})
        ContentKit::AddVisual(d, t, "BedSide", ContentKit::RoundedBox(d, {0.1f, 0.45f, 2.3f}, 0.03f), wood,
                              {x, 1.3f, -0.95f});
    ContentKit::AddVisual(d, t, "Tailgate", ContentKit::RoundedBox(d, {2.1f, 0.45f, 0.1f}, 0.03f), wood,
                          {0, 1.3f, -2.1f});
    for (float x : {-0.7f, 0.7f})
        ContentKit::AddVisual(d, t, "Headlight", ContentKit::Cylinder(d, 0.14f, 0.06f, 10), lamp, {x, 0.85f, 2.22f})
            ->transform()
            .SetLocalRotation(Quaternion::Euler(90, 0, 0));
    Wheels(d, t, 1.12f, 1.45f, 0.45f, 0.32f);
}

// A beach buggy: a low yellow tub with a roll bar and big wheels.
void Buggy(GameObject& root) {
    Device& d = root.device();
    VehicleScript& vehicle = VehicleBase(root, {"Buggy", {1.8f, 1.4f, 3.0f}, 0.9f});
    Transform* t = &root.transform();
    auto yellow = ContentKit::Paint(d, "PaintYellow", {0.98f, 0.78f, 0.22f, 1});
    auto metal = ContentKit::Paint(d, "White", "metal");
    auto seat = ContentKit::Paint(d, "Black", "ink");
    GameObject* tub = ContentKit::AddVisual(d, t, "Tub", ContentKit::RoundedBox(d, {1.7f, 0.55f, 2.8f}, 0.18f), yellow,
                                            {0, 0.8f, 0});
    Solid(tub, vehicle, {1.7f, 0.55f, 2.8f});
    ContentKit::AddVisual(d, t, "Seat", ContentKit::RoundedBox(d, {1.2f, 0.5f, 0.5f}, 0.1f), seat, {0, 1.25f, -0.4f});
    for (float x : {-0.75f, 0.75f})
        ContentKit::AddVisual(d, t, "RollBar", ContentKit::Box(d, {0.08f, 1.0f, 0.08f}), metal, {x, 1.55f, -0.75f});
    ContentKit::AddVisual(d, t, "RollBarTop", ContentKit::Box(d, {1.58f, 0.08f, 0.08f}), metal, {0, 2.05f, -0.75f});
    ContentKit::AddVisual(d, t, "Bonnet", ContentKit::RoundedBox(d, {1.4f, 0.25f, 0.9f}, 0.08f), yellow,
                          {0, 1.15f, 0.9f});
    Wheels(d, t, 0.98f, 1.0f, 0.5f, 0.36f);
}

// The roadster: a low teal sports car that rolls on four sprung wheels of its own.
void Roadster(GameObject& root) {
    Device& d = root.device();
    constexpr float kRadius = 0.38f, kHalfTrack = 0.86f, kAxle = 1.25f, kMountHeight = 0.62f;
    VehicleScript& vehicle = VehicleBase(root, {"Roadster", {1.7f, 0.45f, 3.4f}, 0.9f, 0.35f});
    Transform* t = &root.transform();
    auto teal = ContentKit::Paint(d, "PaintTeal", {0.18f, 0.71f, 0.64f, 1});
    auto cream = ContentKit::Paint(d, "White", {1.0f, 0.96f, 0.88f, 1});
    auto metal = ContentKit::Paint(d, "White", "metal");
    auto glass = ContentKit::MaterialNamed(d, "Glass");
    auto seat = ContentKit::Paint(d, "Black", "ink");
    auto lamp = ContentKit::Paint(d, "White", "lantern");
    ContentKit::AddVisual(d, t, "Body", ContentKit::RoundedBox(d, {1.7f, 0.45f, 3.4f}, 0.2f), teal, {0, 0.675f, 0});
    ContentKit::AddVisual(d, t, "Stripe", ContentKit::Box(d, {0.36f, 0.02f, 3.42f}), cream, {0, 0.905f, 0});
    // The cabin is solid only while parked, like the other vehicles' upper parts.
    GameObject* cabin = ContentKit::AddVisual(d, t, "Cabin", ContentKit::RoundedBox(d, {1.4f, 0.32f, 1.1f}, 0.12f),
                                              teal, {0, 1.06f, -0.35f});
    Solid(cabin, vehicle, {1.4f, 0.32f, 1.1f});
    ContentKit::AddVisual(d, t, "Windscreen", ContentKit::RoundedBox(d, {1.3f, 0.36f, 0.05f}, 0.02f), glass,
                          {0, 1.1f, 0.3f})
        ->transform()
        .SetLocalRotation(Quaternion::Euler(-25, 0, 0));
    ContentKit::AddVisual(d, t, "Seats", ContentKit::RoundedBox(d, {1.1f, 0.3f, 0.4f}, 0.08f), seat, {0, 1.0f, -0.2f});
    ContentKit::AddVisual(d, t, "Bumper", ContentKit::Box(d, {1.6f, 0.12f, 0.1f}), metal, {0, 0.55f, 1.72f});
    ContentKit::AddVisual(d, t, "Bumper", ContentKit::Box(d, {1.6f, 0.12f, 0.1f}), metal, {0, 0.55f, -1.72f});
    for (float x : {-0.55f, 0.55f})
        ContentKit::AddVisual(d, t, "Headlight", ContentKit::Cylinder(d, 0.12f, 0.06f, 10), lamp, {x, 0.72f, 1.71f})
            ->transform()
            .SetLocalRotation(Quaternion::Euler(90, 0, 0));

    auto* controller = root.AddComponent<CarController>();
    controller->maxSpeed = 14.0f;
    controller->carRigidbody = vehicle.SinkRigidbody;
    vehicle.SinkRigidbody->SetMass(1200);
    auto tyre = ContentKit::Paint(d, "Black", {0.16f, 0.15f, 0.17f, 1});
    auto hub = ContentKit::Paint(d, "White", "metal");
    // Front left, front right, rear left, rear right: the rear pair is driven.
    const Vector3 mounts[4] = {{-kHalfTrack, kMountHeight, kAxle},
                               {kHalfTrack, kMountHeight, kAxle},
                               {-kHalfTrack, kMountHeight, -kAxle},
                               {kHalfTrack, kMountHeight, -kAxle}};
    for (const Vector3& mount : mounts) {
        GameObject* axle = d.CreateObject("WheelCollider", t);
        axle->transform().SetLocalPosition(mount);
        auto* wheel = axle->AddComponent<WheelCollider>();
        wheel->radius = kRadius;
        wheel->suspensionDistance = 0.3f;
        wheel->spring = 30000;
        wheel->damper = 3500;
        wheel->friction = 2.2f;
        controller->wheelColliders.push_back(wheel);
        GameObject* model = ContentKit::AddVisual(d, t, "Wheel", ContentKit::Cylinder(d, kRadius, 0.3f, 14), tyre,
                                                  {mount.x, kRadius, mount.z});
        model->transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
        ContentKit::AddVisual(d, &model->transform(), "Hub", ContentKit::Cylinder(d, kRadius * 0.45f, 0.34f, 10), hub,
                              {0, 0, 0});
        controller->wheelTransforms.push_back(model);
    }
}

// A wooden boat: a hull whose deck players stand on, a trigger volume over the deck for what it
// carries, and the host's pose sent to everyone if it sails a route. Returns the boat's carrier.
BoatScript& BoatBase(GameObject& root, Vector3 deck, Color trim, bool sendsPose) {
    Device& d = root.device();
    root.AddComponent<NetworkObject>();
    // A boat its animation moves sails alike on every device without it.
    if (sendsPose) root.AddComponent<NetworkTransform>();
    auto* solid = root.AddComponent<BoxCollider>();
    solid->SetSize(deck);
    solid->SetCenter({0, -deck.y * 0.5f, 0}); // its top is the deck, level with the root
    auto* volume = root.AddComponent<BoxCollider>();
    volume->SetIsTrigger(true);
    volume->SetSize({deck.x, 3.0f, deck.z});
    volume->SetCenter({0, 1.5f, 0});
    auto* boat = root.AddComponent<BoatScript>();
    Transform* t = &root.transform();
    auto wood = ContentKit::Paint(d, "Wood", "wood");
    auto dark = ContentKit::Paint(d, "Wood", "woodDark");
    auto paint = ContentKit::Paint(d, "Default", trim);
    ContentKit::AddVisual(d, t, "Hull", ContentKit::RoundedBox(d, deck + Vector3{0.2f, 0, 0.2f}, 0.3f), dark,
                          {0, -deck.y * 0.5f - 0.02f, 0});
    ContentKit::AddVisual(d, t, "Deck", ContentKit::Box(d, {deck.x - 0.3f, 0.06f, deck.z - 0.3f}), wood, {0, 0.01f, 0});
    ContentKit::AddVisual(d, t, "Stripe", ContentKit::Box(d, {deck.x + 0.24f, 0.14f, deck.z + 0.24f}), paint,
                          {0, -0.25f, 0});
    // A low rail along both sides; the ends stay open for boarding.
    for (float x : {-deck.x * 0.5f + 0.1f, deck.x * 0.5f - 0.1f}) {
        GameObject* rail =
            ContentKit::AddVisual(d, t, "Rail", ContentKit::Box(d, {0.1f, 0.5f, deck.z * 0.7f}), wood, {x, 0.25f, 0});
        rail->AddComponent<BoxCollider>()->SetSize({0.1f, 0.5f, deck.z * 0.7f});
    }
    return *boat;
}

// The boat that sails its loop round the south of the island, calling at the jetty.
void LoopBoat(GameObject& root) {
    Device& d = root.device();
    BoatBase(root, {4.0f, 1.0f, 9.0f}, {0.25f, 0.55f, 0.85f, 1}, true);
    auto* route = root.AddComponent<BoatRoute>();
    route->speed = 4.0f;
    route->turnSpeed = 25.0f;
    Transform* t = &root.transform();
    auto white = ContentKit::Paint(d, "White", "white");
    auto wood = ContentKit::Paint(d, "Wood", "woodDark");
    ContentKit::AddVisual(d, t, "Mast", ContentKit::Cylinder(d, 0.1f, 5.0f, 8), wood, {0, 2.5f, 1.0f});
    GameObject* sail = ContentKit::AddVisual(d, t, "Sail", ContentKit::Box(d, {0.05f, 3.2f, 2.6f}), white, {0, 2.9f, -0.4f});
    sail->transform().SetLocalRotation(Quaternion::Euler(0, 0, 0));
    GameObject* bench = ContentKit::AddVisual(d, t, "Bench", ContentKit::RoundedBox(d, {3.0f, 0.4f, 0.6f}, 0.08f),
                                              ContentKit::Paint(d, "Wood", "wood"), {0, 0.2f, -3.3f});
    bench->AddComponent<BoxCollider>()->SetSize({3.0f, 0.4f, 0.6f});
}

// The ferry the store sells rides on: it lies at the jetty and crosses to the far side while its
// animator's "FerryState" is 1; the host's state reaches every device through the animator sync.
void Ferry(GameObject& root) {
    Device& d = root.device();
    BoatBase(root, {3.6f, 1.0f, 7.0f}, {0.85f, 0.3f, 0.25f, 1}, false);
    Transform* t = &root.transform();
    auto roof = ContentKit::Paint(d, "Default", "roof");
    auto white = ContentKit::Paint(d, "White", "white");
    ContentKit::AddVisual(d, t, "Canopy", ContentKit::RoundedBox(d, {3.4f, 0.15f, 3.0f}, 0.05f), roof, {0, 2.4f, -1.2f});
    for (float x : {-1.55f, 1.55f})
        for (float z : {-2.6f, 0.2f})
            ContentKit::AddVisual(d, t, "Post", ContentKit::Box(d, {0.1f, 2.4f, 0.1f}), white, {x, 1.2f, z});
}

std::shared_ptr<AnimatorController> FerryCrossing(Vector3 dock, Vector3 away) {
    auto c = std::make_shared<AnimatorController>();
    c->AddInt("FerryState");
    c->AddState({"Docked", {{"", dock, Quaternion::Identity(), std::nullopt}}, {}, 20.0f});
    c->AddState({"Away", {{"", away, Quaternion::Euler(0, -120, 0), std::nullopt}}, {}, 20.0f});
    c->AddTransition("", "Away", {{"FerryState", AnimatorConditionMode::Equals, 1}});
    c->AddTransition("", "Docked", {{"FerryState", AnimatorConditionMode::Equals, 0}});
    return c;
}

// A plank jetty from the south beach out over the sea, where the boat and the ferry call.
void Jetty(Device& d) {
    auto wood = ContentKit::Paint(d, "Wood", "wood");
    auto dark = ContentKit::Paint(d, "Wood", "woodDark");
    GameObject* jetty = d.CreateObject("Jetty");
    Transform* t = &jetty->transform();
    const Vector3 from = VehiclePlacesJetty::kStart, to = VehiclePlacesJetty::kEnd;
    Vector3 mid = (from + to) * 0.5f;
    float length = (to - from).Magnitude();
    GameObject* deck = ContentKit::AddVisual(d, t, "Planks", ContentKit::Box(d, {3.0f, 0.3f, length}), wood,
                                             {mid.x, from.y - 0.15f, mid.z});
    deck->AddComponent<BoxCollider>()->SetSize({3.0f, 0.3f, length});
    deck->SetLayer(IslandLayers::kGround);
    for (float z = 0; z <= length; z += 4.0f)
        for (float x : {-1.4f, 1.4f})
            ContentKit::AddVisual(d, t, "Pile", ContentKit::Cylinder(d, 0.15f, 3.0f, 8), dark,
                                  {mid.x + x, from.y - 1.4f, from.z - z});
}

// The submarine: a yellow hull long along its own x axis (it lies alongside a dock whose planks
// run along the anchor's z), a flat deck on top, a carrier volume over the deck and a tower.
void Submarine(GameObject& root) {
    Device& d = root.device();
    root.AddComponent<NetworkObject>();
    auto* handler = root.AddComponent<SubmarineHandler>();
    auto* carrier = root.AddComponent<SubmarinePhysics>();
    handler->subphysics = carrier;
    auto* volume = root.AddComponent<BoxCollider>();
    volume->SetIsTrigger(true);
    volume->SetSize({8.0f, 3.0f, 2.6f});
    volume->SetCenter({0, 1.5f, 0});
    Transform* t = &root.transform();
    auto hull = ContentKit::Paint(d, "Default", "gold");
    auto dark = ContentKit::Paint(d, "Default", "ink");
    auto metal = ContentKit::Paint(d, "White", "metal");
    auto glass = ContentKit::MaterialNamed(d, "Glass");
    GameObject* body = ContentKit::AddVisual(d, t, "Hull", ContentKit::RoundedBox(d, {8.6f, 1.6f, 2.8f}, 0.7f), hull,
                                             {0, -0.8f, 0});
    body->AddComponent<BoxCollider>()->SetSize({8.6f, 1.6f, 2.8f});
    ContentKit::AddVisual(d, t, "Deck", ContentKit::Box(d, {7.0f, 0.05f, 2.2f}), metal, {0, 0.01f, 0});
    GameObject* tower = ContentKit::AddVisual(d, t, "Tower", ContentKit::RoundedBox(d, {1.6f, 1.5f, 1.2f}, 0.3f),
                                              hull, {2.6f, 0.75f, 0});
    tower->AddComponent<BoxCollider>()->SetSize({1.6f, 1.5f, 1.2f});
    ContentKit::AddVisual(d, t, "Periscope", ContentKit::Cylinder(d, 0.1f, 1.0f, 8), metal, {2.8f, 2.0f, 0});
    for (float z : {-0.61f, 0.61f})
        ContentKit::AddVisual(d, t, "Porthole", ContentKit::Cylinder(d, 0.25f, 0.05f, 12), glass, {2.6f, 0.9f, z})
            ->transform()
            .SetLocalRotation(Quaternion::Euler(90, 0, 0));
    GameObject* screw = ContentKit::AddVisual(d, t, "Screw", ContentKit::Cylinder(d, 0.45f, 0.12f, 10), dark,
                                              {-4.45f, -0.8f, 0});
    screw->transform().SetLocalRotation(Quaternion::Euler(0, 0, 90));
    // A rail round the deck while it dives or travels, so nobody slips off.
    GameObject* extra = d.CreateObject("ExtraCollider", t);
    for (float z : {-1.2f, 1.2f}) {
        GameObject* rail = ContentKit::AddVisual(d, &extra->transform(), "Rail", ContentKit::Box(d, {7.6f, 0.8f, 0.08f}),
                                                 metal, {0, 0.4f, z});
        rail->AddComponent<BoxCollider>()->SetSize({7.6f, 0.8f, 0.08f});
    }
    handler->ExtraCollider = extra;

    // Dives deep when empty, to just under its deck's height with a player aboard.
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("Activate");
    c->AddBool("PlayerOn");
    c->AddState({"Surfaced", {{"", Vector3{}, std::nullopt, std::nullopt}}, {}, 1.5f});
    c->AddState({"Dived", {{"", Vector3{0, -3.0f, 0}, std::nullopt, std::nullopt}}, {}, 1.5f});
    c->AddState({"DivedAboard", {{"", Vector3{0, -0.45f, 0}, std::nullopt, std::nullopt}}, {}, 1.5f});
    c->AddTransition("Surfaced", "DivedAboard",
                     {{"Activate", AnimatorConditionMode::If}, {"PlayerOn", AnimatorConditionMode::If}});
    c->AddTransition("Surfaced", "Dived", {{"Activate", AnimatorConditionMode::If}});
    c->AddTransition("Dived", "Surfaced", {{"Activate", AnimatorConditionMode::If}});
    c->AddTransition("DivedAboard", "Surfaced", {{"Activate", AnimatorConditionMode::If}});
    auto* animator = root.AddComponent<Animator>();
    animator->SetController(std::move(c));
    handler->SubmarineAnimator = animator;
}

// A wooden dock: planks out from the beach along its own z, a berth beside their end where the
// submarine rests, and a volume over both that gives the remote its signal.
GameObject* Dock(Device& d, const char* name, Vector3 at, float yaw, SubmarineHandler* submarine) {
    GameObject* dock = d.CreateObject(name);
    dock->transform().SetPositionAndRotation(at, Quaternion::Euler(0, yaw, 0));
    Transform* t = &dock->transform();
    auto wood = ContentKit::Paint(d, "Wood", "wood");
    auto dark = ContentKit::Paint(d, "Wood", "woodDark");
    GameObject* planks = ContentKit::AddVisual(d, t, "Planks", ContentKit::Box(d, {2.6f, 0.3f, 12.0f}), wood,
                                               {0, -0.15f, 6.0f});
    planks->AddComponent<BoxCollider>()->SetSize({2.6f, 0.3f, 12.0f});
    planks->SetLayer(IslandLayers::kGround);
    // The deck stands above the beach, higher than a step: a ramp from the sand up to the planks,
    // its far end sunk in the sand.
    constexpr float kRampLength = 3.6f, kRampDrop = 1.2f;
    const float slope = std::atan2(kRampDrop, kRampLength);
    const Vector3 rampSize{2.6f, 0.3f, std::hypot(kRampLength, kRampDrop)};
    GameObject* ramp = ContentKit::AddVisual(d, t, "Ramp", ContentKit::Box(d, rampSize), wood,
                                             {0, -kRampDrop / 2 - 0.15f, -kRampLength / 2});
    ramp->transform().SetLocalRotation(Quaternion::Euler(-slope * Mathf::Rad2Deg, 0, 0));
    ramp->AddComponent<BoxCollider>()->SetSize(rampSize);
    ramp->SetLayer(IslandLayers::kGround);
    for (float z = 1; z <= 12; z += 3.5f)
        for (float x : {-1.2f, 1.2f})
            ContentKit::AddVisual(d, t, "Pile", ContentKit::Cylinder(d, 0.15f, 3.0f, 8), dark, {x, -1.4f, z});
    auto* volume = dock->AddComponent<BoxCollider>();
    volume->SetIsTrigger(true);
    volume->SetSize({7.4f, 4.0f, 12.0f});
    volume->SetCenter({2.4f, 1.5f, 6.0f});
    auto* script = dock->AddComponent<DockScript>();
    GameObject* anchor = d.CreateObject("SubmarineAnchor", t);
    anchor->transform().SetLocalPosition({2.9f, 0, 7.5f});
    script->SubmarineAnchor = anchor;
    script->submarine = submarine;
    return anchor;
}

} // namespace

namespace VehiclePlaces {
constexpr Vector3 kTruck{-3, 0, -8};
constexpr Vector3 kBuggy{-38, 0, 8};
constexpr Vector3 kRoadster{34, 0, -14};
} // namespace VehiclePlaces

void BuildTruck(GameObject& root) {
    Truck(root);
}

void RegisterVehicleContent(Device& device) {
    device.Content().RegisterTemplate("VehiclePanel", VehiclePanel);
    const TemplateTraits saved{.savedWithPlot = true};
    device.Content().RegisterTemplate("Truck", Truck, saved);
    device.Content().RegisterTemplate("Buggy", Buggy, saved);
    device.Content().RegisterTemplate("Roadster", Roadster, saved);
    device.Content().RegisterTemplate("LoopBoat", LoopBoat);
    device.Content().RegisterTemplate("Ferry", Ferry);
    device.Content().RegisterTemplate("Submarine", Submarine);
}

void PlaceVehicles(Device& device) {
    auto place = [&](const char* name, Vector3 at, float yaw) {
        at.y = IslandHeight(at.x, at.z) + 0.1f;
        GameObject* v = device.Instantiate(name, at, Quaternion::Euler(0, yaw, 0));
        if (!v) return;
        v->SetName(name);
        // Part of the island, built again with every scene: a save never writes a second copy.
        v->SetTag("Untagged");
    };
    place("Truck", VehiclePlaces::kTruck, 0);
    place("Buggy", VehiclePlaces::kBuggy, 90);
    place("Roadster", VehiclePlaces::kRoadster, 0);

    Jetty(device);
    // The boat's loop: alongside the jetty's east side, out round the bay and back.
    const float deckY = VehiclePlacesJetty::kEnd.y;
    const float x = VehiclePlacesJetty::kEnd.x;
    const std::vector<Vector3> loop{
        {x + 3.6f, deckY, -56}, {x + 30, deckY, -72}, {x, deckY, -96}, {x - 30, deckY, -72}};
    if (GameObject* boat = device.Instantiate("LoopBoat", loop[0], Quaternion::Identity())) {
        boat->SetName("LoopBoat");
        boat->GetComponent<BoatRoute>()->waypoints = loop;
        boat->GetComponent<BoatRoute>()->nextWaypoint = 1;
    }

    // The submarine, at home on the west beach's dock; the other dock is on the east beach.
    GameObject* submarine = device.Instantiate("Submarine");
    if (!submarine) return;
    submarine->SetName("Submarine");
    auto* handler = submarine->GetComponent<SubmarineHandler>();
    GameObject* home = Dock(device, "HomeDock", {-47, deckY, -14}, -90, handler);
    Dock(device, "EastDock", {47, deckY, 18}, 90, handler);
    handler->HomeDock = home;
    handler->CurrentDock = home;
    submarine->transform().SetParent(&home->transform(), false);
    submarine->transform().SetLocalPositionAndRotation({}, Quaternion::Euler(0, -90, 0));
}

Animator* PlaceFerry(Device& device, const char* name) {
    const Vector3 dock{VehiclePlacesJetty::kEnd.x - 3.4f, VehiclePlacesJetty::kEnd.y, -57};
    GameObject* ferry = device.Instantiate("Ferry", dock, Quaternion::Identity());
    if (!ferry) return nullptr;
    ferry->SetName(name);
    auto* animator = ferry->AddComponent<Animator>();
    animator->SetController(FerryCrossing(dock, {dock.x - 70, dock.y, -100}));
    ferry->AddComponent<NetworkAnimator>();
    return animator;
}

} // namespace bramble
