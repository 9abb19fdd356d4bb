/*
 * Builds the island's store: a ring of pedestals, each selling one offer from a table. PlaceStore
 * instantiates a pedestal per offer, copies the offer into its StorePedestalScript and then builds
 * a small model on top to match. Gate and ferry offers also place the object that the purchase
 * acts on and give the pedestal its animator, while the vehicle offer sets up an anchor. A trigger
 * volume on the pedestal links it to the purchase panel by template name. RegisterStoreContent has
 * to run before PlaceStore.
 */
#include "content/StoreContent.h"
#include "content/ContentKit.h"
#include "content/IslandScene.h"
#include "content/VehicleContent.h"
#include "economy/PurchasePopupScript.h"
#include "economy/StorePedestalProximityDetector.h"
#include "economy/StorePedestalScript.h"
#include "engine/animation/Animator.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkAnimator.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Outline.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiBuild.h"
#include "farming/ItemsHandler.h"
#include "prompts/PromptContent.h"
#include <cmath>

namespace bramble {

namespace {

using Kind = StorePedestalScript::ActionKind;

// Where a bought car waits, beside the store; the gate across the way down to the jetty.
constexpr Vector3 kVehiclePlace{17, 0, -20};
// The zero height here and in the vehicle place is not used; the ground height at that x and z
// replaces it when the object is placed.
constexpr Vector3 kGatePlace{14, 0, -38};

void PurchasePanel(GameObject& root) {
    Device& d = root.device();
    Image* back = nullptr;
    // The frame returns its button and hands the background image back through the last argument,
    // so back is set from here on.
    Button* buy = PanelFrame(root, {360, 230}, "Buy", &back);
    auto* popup = root.AddComponent<PurchasePopupScript>();
    popup->Background = back;
    popup->ItemName = UiBuild::Label(d, &root.transform(), "ItemName", "", {0, 78}, {340, 48}, 36,
                                     Color::White(), UiFontStyle::Regular);
    popup->ItemRarity = UiBuild::Label(d, &root.transform(), "ItemRarity", "", {0, 38}, {340, 34}, 28,
                                       Color::White(), UiFontStyle::Regular);
    popup->Price = UiBuild::Label(d, &root.transform(), "Price", "", {0, -4}, {340, 46}, 38, Color::White(),
                                  UiFontStyle::Regular);
    // The listener tests this Ref on each click, so a click after the popup is gone does nothing.
    Ref<PurchasePopupScript> self = popup;
    buy->onClick.AddListener([self] {
        if (self) self->PurchaseItem();
    });
}

// A stone column with a wooden top, a walk-in volume and the prompt; the offer's model is added
// on top when the pedestal is placed.
void Pedestal(GameObject& root) {
    Device& d = root.device();
    root.AddComponent<NetworkObject>();
    auto* pedestal = root.AddComponent<StorePedestalScript>();
    GameObject* column = ContentKit::AddVisual(d, &root.transform(), "Column",
                                               ContentKit::RoundedBox(d, {0.9f, 1.0f, 0.9f}, 0.08f),
                                               ContentKit::Paint(d, "Default", "rock"), {0, 0.5f, 0});
    column->AddComponent<BoxCollider>()->SetSize({0.9f, 1.0f, 0.9f});
    column->SetLayer(IslandLayers::kScenery);
    // The slab is centred at 1.06 and 0.12 thick, so it rests on the column's top at 1.0 and ends
    // at 1.12.
    ContentKit::AddVisual(d, &root.transform(), "Top", ContentKit::RoundedBox(d, {1.1f, 0.12f, 1.1f}, 0.04f),
                          ContentKit::Paint(d, "Wood", "wood"), {0, 1.06f, 0});
    GameObject* display = d.CreateObject("DisplayItem", &root.transform());
    // This is the origin of the offer's model and lies 0.33 above the slab. Model parts must not
    // reach lower than that: the seed packet, 0.6 high, goes down 0.3 and just clears it.
    display->transform().SetLocalPosition({0, 1.45f, 0});
    pedestal->DisplayItem = display;

    // The trigger is a child of its own, apart from the column's solid collider. It reaches 0.65
    // past the column on each side, so the player is inside it while standing next to the stone.
    GameObject* volume = d.CreateObject("PromptVolume", &root.transform());
    auto* box = volume->AddComponent<BoxCollider>();
    box->SetCenter({0, 1, 0});
    box->SetSize({2.2f, 2, 2.2f});
    box->SetIsTrigger(true);
    auto* prompt = volume->AddComponent<StorePedestalProximityDetector>();
    // This must stay the same string that RegisterStoreContent uses for the panel's template.
    prompt->uiPanelPrefab = "PurchasePanel";
    // Pedestal and detector point at each other, so either can be reached from the other.
    prompt->associatedPedestal = pedestal;
    pedestal->proximitydetector = prompt;
    auto* glow = column->AddComponent<Outline>();
    glow->SetEnabled(false);
    GameObject* glowObject = d.CreateObject("Glow", &root.transform());
    glowObject->SetActive(false);
    prompt->GlowObject = glowObject;
}

// The offer's model on the pedestal, made of kit pieces.
void Model(Device& d, StorePedestalScript& p, Color tint) {
    // Parts hang under DisplayItem, so their positions count from its origin and not from the
    // ground.
    Transform* at = &p.DisplayItem->transform();
    auto paint = ContentKit::Paint(d, "Default", tint);
    auto wood = ContentKit::Paint(d, "Wood", "wood");
    auto soil = ContentKit::Paint(d, "Default", "soil");
    // Vehicles are tested first because their offer carries the kItem action; further down it
    // would be drawn by its item and structure numbers instead.
    if (p.IsVehicle) {
        ContentKit::AddVisual(d, at, "Body", ContentKit::RoundedBox(d, {0.5f, 0.22f, 0.8f}, 0.06f), paint, {0, 0, 0});
        ContentKit::AddVisual(d, at, "Cabin", ContentKit::RoundedBox(d, {0.4f, 0.18f, 0.4f}, 0.05f),
                              ContentKit::Paint(d, "Default", "white"), {0, 0.18f, -0.05f});
        for (float x : {-0.27f, 0.27f})
            for (float z : {-0.25f, 0.25f})
                ContentKit::AddVisual(d, at, "Wheel", ContentKit::Cylinder(d, 0.1f, 0.08f, 12),
                                      ContentKit::Paint(d, "Default", "ink"), {x, -0.1f, z});
        return;
    }
    switch (p.Action) {
    case Kind::kGate:
        for (float x : {-0.3f, 0.3f})
            ContentKit::AddVisual(d, at, "Post", ContentKit::RoundedBox(d, {0.1f, 0.7f, 0.1f}, 0.02f), wood, {x, 0.1f, 0});
        ContentKit::AddVisual(d, at, "Bar", ContentKit::RoundedBox(d, {0.7f, 0.1f, 0.1f}, 0.02f), paint, {0, 0.4f, 0});
        return;
    case Kind::kFerry:
        ContentKit::AddVisual(d, at, "Hull", ContentKit::RoundedBox(d, {0.4f, 0.18f, 0.9f}, 0.08f), wood, {0, 0, 0});
        ContentKit::AddVisual(d, at, "Deck", ContentKit::RoundedBox(d, {0.3f, 0.2f, 0.4f}, 0.04f), paint, {0, 0.18f, 0});
        return;
    case Kind::kFloor:
        // Three slabs are stacked at -0.1, 0.1 and 0.3, and the topmost takes the offer's tint.
        for (int i = 0; i < 3; ++i)
            ContentKit::AddVisual(d, at, "Floor", ContentKit::RoundedBox(d, {0.7f, 0.08f, 0.7f}, 0.02f),
                                  i == 2 ? paint : wood, {0, -0.1f + 0.2f * float(i), 0});
        return;
    // Other actions, such as kItem, go on to the checks below, which choose the model by the item
    // on sale.
    default: break;
    }
    // Seed offers use StructureID too, with numbers of their own, so a seed whose number equals
    // kCropPlot must be kept out of this branch and drawn as a packet.
    if (p.StructureID == StorePedestalScript::kCropPlot && p.ItemID != ItemsHandler::kSeedPacket) {
        ContentKit::AddVisual(d, at, "Soil", ContentKit::RoundedBox(d, {0.7f, 0.14f, 0.7f}, 0.03f), soil, {0, -0.1f, 0});
        for (float x : {-0.18f, 0.18f})
            ContentKit::AddVisual(d, at, "Sprout", ContentKit::Sphere(d, 0.09f, 8, 6),
                                  ContentKit::Paint(d, "Default", "bushLeaf"), {x, 0.02f, 0});
        return;
    }
    if (p.ItemID == ItemsHandler::kSeedPacket) {
        ContentKit::AddVisual(d, at, "Packet", ContentKit::RoundedBox(d, {0.45f, 0.6f, 0.08f}, 0.03f),
                              ContentKit::Paint(d, "Default", "signBoard"), {0, 0, 0});
        ContentKit::AddVisual(d, at, "Fruit", ContentKit::Sphere(d, 0.13f, 10, 8), paint, {0, 0.05f, -0.06f});
        return;
    }
    // A boxed structure: a crate with a band in the structure's colour.
    ContentKit::AddVisual(d, at, "Crate", ContentKit::RoundedBox(d, {0.6f, 0.5f, 0.6f}, 0.04f), wood, {0, 0, 0});
    // The band is 0.02 wider than the crate, so it stands out 0.01 on each side and does not share
    // the crate's faces.
    ContentKit::AddVisual(d, at, "Band", ContentKit::RoundedBox(d, {0.62f, 0.12f, 0.62f}, 0.02f), paint, {0, 0, 0});
}

// The gate the store sells openings of: two leaves across the way to the jetty that swing open
// while the animator's "GateState" is 1.
Animator* PlaceGate(Device& d, Vector3 at) {
    GameObject* gate = d.CreateObject("StoreGate");
    // The whole gate takes the ground height at its centre; posts, fences and leaves are placed
    // relative to that.
    at.y = IslandHeight(at.x, at.z);
    gate->transform().SetPosition(at);
    Transform* t = &gate->transform();
    auto wood = ContentKit::Paint(d, "Wood", "wood");
    auto dark = ContentKit::Paint(d, "Wood", "woodDark");
    for (float x : {-1.7f, 1.7f}) {
        GameObject* post = ContentKit::AddVisual(d, t, "Post", ContentKit::RoundedBox(d, {0.3f, 2.2f, 0.3f}, 0.04f),
                                                 dark, {x, 1.1f, 0});
        post->AddComponent<BoxCollider>()->SetSize({0.3f, 2.2f, 0.3f});
    }
    // Fences either side, so the way through is the gate.
    for (float x : {-4.7f, 4.7f}) {
        // A fence 5.7 wide centred at 4.7 runs from 1.85 to 7.55. The post at 1.7 is 0.3 wide and
        // ends at 1.85, so the two meet without a gap.
        GameObject* fence =
            ContentKit::AddVisual(d, t, "Fence", ContentKit::Box(d, {5.7f, 1.2f, 0.15f}), wood, {x, 0.6f, 0});
        fence->AddComponent<BoxCollider>()->SetSize({5.7f, 1.2f, 0.15f});
    }
    auto c = std::make_shared<AnimatorController>();
    c->AddInt("GateState");
    std::vector<AnimatorPose> shut, open;
    for (int side = 0; side < 2; ++side) {
        float sign = side == 0 ? -1.0f : 1.0f;
        // The same name goes to the hinge object and to its poses, which is how a pose finds the
        // leaf it turns. Change it in one place for both.
        std::string name = side == 0 ? "LeafLeft" : "LeafRight";
        // Each leaf hangs on its post's hinge; the board reaches to the middle.
        GameObject* hinge = d.CreateObject(name, t);
        hinge->transform().SetLocalPosition({sign * 1.55f, 0, 0});
        // The board is a child of the hinge and set off towards the middle, so turning the hinge
        // swings it like a door. It covers 0.03 to 1.53 from the gate's centre, which leaves 0.06
        // between the closed leaves.
        GameObject* board = ContentKit::AddVisual(d, &hinge->transform(), "Board",
                                                  ContentKit::RoundedBox(d, {1.5f, 1.4f, 0.12f}, 0.03f), wood,
                                                  {-sign * 0.77f, 0.9f, 0});
        board->AddComponent<BoxCollider>()->SetSize({1.5f, 1.4f, 0.12f});
        shut.push_back({name, std::nullopt, Quaternion::Identity(), std::nullopt});
        // The leaves turn by opposite angles, -100 and 100 degrees, so they mirror each other and
        // open to the same side, a little past a right angle.
        open.push_back({name, std::nullopt, Quaternion::Euler(0, sign * 100.0f, 0), std::nullopt});
    }
    c->AddState({"Closed", shut, {}, 1.2f});
    c->AddState({"Open", open, {}, 1.2f});
    // A value of 1 opens the gate and 0 closes it; with another value neither transition applies
    // and the gate keeps its state.
    c->AddTransition("Closed", "Open", {{"GateState", AnimatorConditionMode::Equals, 1}});
    c->AddTransition("Open", "Closed", {{"GateState", AnimatorConditionMode::Equals, 0}});
    gate->AddComponent<NetworkObject>();
    auto* animator = gate->AddComponent<Animator>();
    // The controller is given away here, so its states and transitions have to be complete before
    // this line.
    animator->SetController(std::move(c));
    gate->AddComponent<NetworkAnimator>();
    return animator;
}

// The table in PlaceStore fills these fields by position, so changing their order means changing
// the rows as well.
struct OfferSpec {
    int itemID = 0, structureID = 0, action = Kind::kItem, cost = 0;
    bool vehicle = false;
    Color tint;
};

} // namespace

void RegisterStoreContent(Device& device) {
    device.Content().RegisterTemplate("PurchasePanel", PurchasePanel);
    device.Content().RegisterTemplate("StorePedestal", Pedestal);
}

void PlaceStore(Device& d) {
    const Vector3 centre = IslandPlaces::kStore;
    // The disc is lifted slightly above the ground so that the two surfaces do not flicker through
    // each other.
    ContentKit::AddVisual(d, nullptr, "StoreClearing", ContentKit::Cylinder(d, 7.5f, 0.05f, 32),
                          ContentKit::Paint(d, "Default", "path"),
                          {centre.x, IslandHeight(centre.x, centre.z) + 0.035f, centre.z});
    const int seeds = ItemsHandler::kSeedPacket, box = ItemsHandler::kBoxedStructure;
    // A row's position decides its place on the ring and the number in its pedestal's name.
    // Inserting a row renumbers those after it and moves the pedestals closer together, since they
    // share a fixed arc.
    const std::vector<OfferSpec> offers{
        {seeds, 0, Kind::kItem, 10, false, {0.9f, 0.3f, 0.25f, 1}},   // common fruit seeds
        {seeds, 3, Kind::kItem, 40, false, {0.95f, 0.85f, 0.3f, 1}},  // uncommon
        {seeds, 6, Kind::kItem, 150, false, {0.6f, 0.35f, 0.85f, 1}}, // rarer
        {seeds, 9, Kind::kItem, 400, false, {0.3f, 0.75f, 0.9f, 1}},
        {box, 0, Kind::kItem, 25, false, {0.55f, 0.8f, 0.4f, 1}},
        {box, 1, Kind::kItem, 60, false, {0.85f, 0.5f, 0.3f, 1}},
        {box, 2, Kind::kItem, 120, false, {0.4f, 0.6f, 0.9f, 1}},
        {box, StorePedestalScript::kCropPlot, Kind::kItem, 100, false, {0.45f, 0.3f, 0.2f, 1}}, // crop plot
        {0, 0, Kind::kFloor, 500, false, {0.9f, 0.75f, 0.35f, 1}},
        {0, 0, Kind::kItem, 800, true, {0.85f, 0.2f, 0.2f, 1}},
        {0, 0, Kind::kGate, 50, false, {0.95f, 0.6f, 0.2f, 1}},
        {0, 0, Kind::kFerry, 120, false, {0.25f, 0.55f, 0.85f, 1}},
    };
    // A ring facing its centre, open towards the path from the spawn.
    const float radius = 5.2f;
    for (size_t i = 0; i < offers.size(); ++i) {
        const OfferSpec& o = offers[i];
        // Twelve offers share 300 degrees in steps of 25, starting at 30, so the last stands at
        // 305 and an 85 degree gap is left around the -z side. Offer 0, at 30 degrees, is 2.6
        // along x and about -4.5 along z from the centre.
        float a = (float(i) / float(offers.size()) * 300.0f + 30.0f) * 3.14159265f / 180.0f;
        Vector3 at{centre.x + radius * std::sin(a), 0, centre.z - radius * std::cos(a)};
        at.y = IslandHeight(at.x, at.z);
        // The direction to the centre has its height set to zero, so pedestals stay upright on
        // sloping ground.
        GameObject* g = d.Instantiate("StorePedestal", at, Quaternion::LookRotation(Vector3{centre.x - at.x, 0, centre.z - at.z}));
        // An offer whose pedestal could not be created is skipped; the others keep their numbers
        // and places.
        if (!g) continue;
        g->SetName("StorePedestal" + std::to_string(i));
        auto* p = g->GetComponent<StorePedestalScript>();
        // The offer's fields must be set before the call to Model, which reads them to choose the
        // shape.
        p->ItemID = o.itemID;
        p->StructureID = o.structureID;
        p->Action = o.action;
        p->ItemCost = o.cost;
        p->IsVehicle = o.vehicle;
        Model(d, *p, o.tint);
        // The host's animator state reaches every device through the animator sync.
        if (o.action == Kind::kGate) p->ActionAnimator = PlaceGate(d, kGatePlace);
        if (o.action == Kind::kFerry) p->ActionAnimator = PlaceFerry(d, "StoreFerry");
        if (o.vehicle) {
            p->VehicleToSpawn = "Roadster";
            // The anchor has no parent, so its position is in world space and does not depend on
            // where the pedestal stands in the ring. It is raised 0.1 above the ground at the
            // vehicle's place.
            GameObject* anchor = d.CreateObject("VehicleAnchor");
            anchor->transform().SetPosition({kVehiclePlace.x, IslandHeight(kVehiclePlace.x, kVehiclePlace.z) + 0.1f,
                                             kVehiclePlace.z});
            anchor->transform().SetRotation(Quaternion::Euler(0, -90, 0));
            p->VehicleAnchorPoint = anchor;
        }
    }
}

} // namespace bramble
