#include "content/VehicleContent.h"
#include "content/ContentKit.h"
#include "content/IslandScene.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiBuild.h"
#include "prompts/PromptContent.h"
#include "vehicles/VehiclePopupScript.h"
#include "vehicles/VehicleProximityDetector.h"
#include "vehicles/VehicleScript.h"

namespace bramble {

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
};

// The parts every vehicle has: the parked body, the driven capsule, the network identity and
// the enter prompt. Returns the part that carries the model.
VehicleScript& VehicleBase(GameObject& root, const VehicleShape& shape) {
    Device& d = root.device();
    root.SetLayer(kIgnoreRaycast);
    // A driver hands it back by leaving the game; it is never taken away with them.
    root.AddComponent<NetworkObject>()->DontDestroyWithOwner = true;
    root.AddComponent<NetworkTransform>()->authority = NetworkTransform::Authority::Owner;
    auto* vehicle = root.AddComponent<VehicleScript>();
    vehicle->VehicleName = shape.name;

    auto* box = root.AddComponent<BoxCollider>();
    box->SetSize(shape.body);
    box->SetCenter({0, shape.body.y * 0.5f + 0.1f, 0});
    vehicle->SinkBoxCollider = box;
    auto* body = root.AddComponent<Rigidbody>();
    body->SetMass(800);
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
    vehicle->SinkRigidbody = body;

    auto* car = root.AddComponent<CharacterController>();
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

} // namespace

namespace VehiclePlaces {
constexpr Vector3 kTruck{-3, 0, -8};
constexpr Vector3 kBuggy{-38, 0, 8};
} // namespace VehiclePlaces

void BuildTruck(GameObject& root) {
    Truck(root);
}

void RegisterVehicleContent(Device& device) {
    device.Content().RegisterTemplate("VehiclePanel", VehiclePanel);
    device.Content().RegisterTemplate("Truck", Truck);
    device.Content().RegisterTemplate("Buggy", Buggy);
}

void PlaceVehicles(Device& device) {
    auto place = [&](const char* name, Vector3 at, float yaw) {
        at.y = IslandHeight(at.x, at.z) + 0.1f;
        if (GameObject* v = device.Instantiate(name, at, Quaternion::Euler(0, yaw, 0))) v->SetName(name);
    };
    place("Truck", VehiclePlaces::kTruck, 0);
    place("Buggy", VehiclePlaces::kBuggy, 90);
}

} // namespace bramble
