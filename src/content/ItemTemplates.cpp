/*
 * Loads the item catalogue and turns it into object templates, a hand for the player and a filled
 * ItemsHandler. RegisterItemTemplates comes first: it reads the data into ItemContent, a module
 * kept on the device, and registers builders that hold only an item id. A builder looks its entry
 * up again when it runs, then assembles mesh, material and scripts through BuildLook, which the
 * world item and the carried model share. AddItemCatalogue reads the same stored data, so it fails
 * if the load has not run or did not succeed. An item's id is its position in the catalogue list
 * throughout.
 */
#include "content/ItemTemplates.h"
#include "content/ContentKit.h"
#include "content/SoundBank.h"
#include "engine/core/Device.h"
#include "engine/math/Matrix4x4.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/platform/ContentFolder.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiTexture.h"
#include "farming/BoxxedStructureScript.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/HeldItemFollow.h"
#include "farming/ItemCatalogue.h"
#include "farming/ItemScript.h"
#include "farming/ItemsHandler.h"
#include "farming/PaintVialScript.h"
#include "farming/PlantScript.h"
#include "farming/SeedPacketScript.h"
#include "persistence/PlotSaveSystem.h"
#include "player/PlayerAbilities.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "prompts/PromptContent.h"
#include "vehicles/SubmarineRemoteScreen.h"
#include <cmath>
#include <map>

namespace bramble {

namespace {

constexpr int kRotSeconds = 90;

// What the item templates of one device share: the data and the meshes, built once.
class ItemContent : public DeviceModule {
public:
    // Unset until RegisterItemTemplates has run, and still unset after a failed load, so readers
    // test it before use.
    std::optional<ItemCatalogue> catalogue;
    // Keyed by shape name, so items of different kinds with the same shape share one mesh.
    std::map<std::string, std::shared_ptr<Mesh>> meshes;
    // Keyed by item id, not by colour or shape.
    std::map<int, std::shared_ptr<Material>> looks;
    std::shared_ptr<Mesh> packetBody;

    // The module is added on first use, so callers need no set-up step; what they may find is a
    // module whose catalogue is still unset.
    static ItemContent& Of(Device& d) {
        if (auto* c = d.GetModule<ItemContent>()) return *c;
        return d.AddModule<ItemContent>();
    }
    // Returns nullptr for an id outside the list or with no catalogue loaded. The negative test
    // must come before the cast, since size_t(-1) would be a huge number. The pointer leads into
    // the catalogue's own list, so it must not be kept across a new load.
    const ItemEntry* Entry(int id) const {
        if (!catalogue || id < 0 || size_t(id) >= catalogue->items.size()) return nullptr;
        return &catalogue->items[size_t(id)];
    }
};

// Adds one part to the mesh being built, scaled and turned about its own origin first and then
// moved to `at`. The tint goes into the mesh itself, so one material can serve a shape with
// differently coloured parts.
void Put(MeshBuilder& b, const std::shared_ptr<Mesh>& part, Vector3 at, Vector3 scale = Vector3::One(),
         Quaternion turn = Quaternion::Identity(), Color tint = Color::White()) {
    b.Append(*part, Matrix4x4::TRS(at, turn, scale), tint);
}

// Low-poly looks by shape name; white where the material colours, darker details tinted in.
std::shared_ptr<Mesh> BuildShape(const std::string& shape) {
    MeshBuilder b;
    // A radius of 0.5 makes the ball one unit across, so the scales below read as finished sizes:
    // 0.22 gives a ball 0.22 wide. The cone and the cylinder follow the same rule.
    auto sphere = MeshBuilder::Sphere(0.5f, 10, 6);
    auto box = MeshBuilder::Box();
    auto cone = MeshBuilder::Cone(0.5f, 1.0f, 8);
    auto cylinder = MeshBuilder::Cylinder(0.5f, 1.0f, 10);
    Color stem{0.45f, 0.32f, 0.2f, 1};
    Color leaf{0.35f, 0.7f, 0.3f, 1};
    if (shape == "berry") {
        for (int i = 0; i < 3; ++i) {
            // 2.094 radians is a third of a turn, so the balls sit at about 0, 120 and 240
            // degrees, 0.1 from the middle. Their centres are about 0.17 apart and they are 0.22
            // wide, so they overlap into one cluster.
            float a = float(i) * 2.094f;
            Put(b, sphere, {0.1f * std::cos(a), 0, 0.1f * std::sin(a)}, {0.22f, 0.22f, 0.22f});
        }
        Put(b, box, {0, 0.15f, 0}, {0.03f, 0.1f, 0.03f}, {}, stem);
    } else if (shape == "stick") {
        Put(b, box, {0, 0, 0}, {0.1f, 0.1f, 0.7f}, Quaternion::Euler(0, 20, 8));
    } else if (shape == "long") {
        Put(b, sphere, {0, 0, 0}, {0.18f, 0.18f, 0.6f}, Quaternion::Euler(0, 0, 0));
        Put(b, box, {0, 0.05f, 0.32f}, {0.05f, 0.05f, 0.08f}, {}, stem);
    } else if (shape == "pear") {
        Put(b, sphere, {0, -0.06f, 0}, {0.36f, 0.36f, 0.36f});
        Put(b, sphere, {0, 0.14f, 0}, {0.22f, 0.26f, 0.22f});
        Put(b, box, {0, 0.3f, 0}, {0.03f, 0.1f, 0.03f}, {}, stem);
    } else if (shape == "big") {
        Put(b, sphere, {0, 0, 0}, {0.62f, 0.52f, 0.62f});
        Put(b, box, {0, 0.28f, 0}, {0.04f, 0.08f, 0.04f}, {}, stem);
    } else if (shape == "star") {
        // Five cones share one origin and are turned 72 degrees apart about z: 0, 72, 144, 216 and
        // 288. The flattened ball covers the place where they meet.
        for (int i = 0; i < 5; ++i)
            Put(b, cone, {0, 0, 0}, {0.14f, 0.3f, 0.08f}, Quaternion::Euler(0, 0, float(i) * 72.0f));
        Put(b, sphere, {0, 0, 0}, {0.16f, 0.16f, 0.12f});
    } else if (shape == "spiky") {
        Put(b, sphere, {0, 0, 0}, {0.34f, 0.34f, 0.34f});
        // The pitch repeats 0, 90, 180 while the yaw goes on by 60 degrees, so i = 4 gets pitch 90
        // and yaw 240.
        for (int i = 0; i < 6; ++i)
            Put(b, cone, {0, 0, 0}, {0.08f, 0.26f, 0.08f},
                Quaternion::Euler(float(i % 3) * 90.0f, float(i) * 60.0f, 0));
    } else if (shape == "box") {
        Put(b, box, {0, 0, 0}, {0.6f, 0.45f, 0.6f});
        Put(b, box, {0, 0.23f, 0}, {0.62f, 0.04f, 0.12f}, {}, {0.5f, 0.35f, 0.2f, 1});
    } else if (shape == "boot") {
        Put(b, box, {0, 0.1f, 0}, {0.16f, 0.35f, 0.2f});
        Put(b, box, {0, -0.08f, 0.1f}, {0.18f, 0.12f, 0.4f});
    } else if (shape == "relic") {
        Put(b, cone, {0, -0.05f, 0}, {0.3f, 0.35f, 0.3f});
        Put(b, sphere, {0, 0.2f, 0}, {0.2f, 0.2f, 0.2f}, {}, {0.7f, 0.9f, 1.0f, 1});
    } else if (shape == "shell") {
        Put(b, sphere, {0, 0, 0}, {0.34f, 0.14f, 0.3f});
        Put(b, cone, {0, 0.02f, -0.12f}, {0.12f, 0.1f, 0.12f}, Quaternion::Euler(-90, 0, 0));
    } else if (shape == "nugget") {
        Put(b, box, {0, 0, 0}, {0.22f, 0.16f, 0.2f}, Quaternion::Euler(20, 35, 10));
        Put(b, box, {0.06f, 0.05f, 0}, {0.14f, 0.12f, 0.14f}, Quaternion::Euler(-15, 10, 30));
    } else if (shape == "vial") {
        Put(b, cylinder, {0, 0, 0}, {0.18f, 0.36f, 0.18f}, {}, {0.85f, 0.95f, 1.0f, 1});
        Put(b, box, {0, 0.22f, 0}, {0.1f, 0.08f, 0.1f}, {}, stem);
    } else if (shape == "remote") {
        Put(b, box, {0, 0, 0}, {0.16f, 0.06f, 0.32f});
        Put(b, sphere, {0, 0.04f, 0.08f}, {0.06f, 0.06f, 0.06f}, {}, {0.9f, 0.2f, 0.2f, 1});
        Put(b, box, {0.05f, 0.08f, -0.15f}, {0.02f, 0.14f, 0.02f}, {}, {0.2f, 0.2f, 0.2f, 1});
    } else if (shape == "packet") {
        Put(b, box, {0, 0, 0}, {0.3f, 0.42f, 0.05f});
    } else if (shape == "key") {
        Put(b, box, {0, 0, 0.08f}, {0.05f, 0.05f, 0.3f});
        Put(b, cylinder, {0, 0, -0.12f}, {0.16f, 0.03f, 0.16f}, Quaternion::Euler(90, 0, 0));
        Put(b, box, {0.05f, 0, 0.2f}, {0.06f, 0.04f, 0.04f});
    } else if (shape == "ticket") {
        Put(b, box, {0, 0, 0}, {0.36f, 0.02f, 0.2f});
        Put(b, box, {0.1f, 0.012f, 0}, {0.02f, 0.004f, 0.18f}, {}, {0.3f, 0.3f, 0.3f, 1});
    } else { // round
        // Also the fallback: a shape name that matches no branch above, such as a misspelt one in
        // the data, gives this round fruit without an error.
        Put(b, sphere, {0, 0, 0}, {0.36f, 0.34f, 0.36f});
        Put(b, box, {0, 0.2f, 0}, {0.03f, 0.09f, 0.03f}, {}, stem);
        Put(b, box, {0.05f, 0.21f, 0}, {0.08f, 0.02f, 0.05f}, Quaternion::Euler(0, 0, -20), leaf);
    }
    // The shape name also becomes the mesh's name, even when the fallback was built.
    return b.Build(shape);
}

// Builds a shape the first time it is asked for. Indexing the map creates an empty slot, and the
// reference lets the new mesh be stored straight into it. The result is shared, so changing it
// would change the items that already use that shape.
std::shared_ptr<Mesh> ShapeMesh(Device& d, const std::string& shape) {
    auto& content = ItemContent::Of(d);
    auto& mesh = content.meshes[shape];
    if (!mesh) mesh = BuildShape(shape);
    return mesh;
}

// One look per item kind, shared by every copy so that a pile of one fruit draws in one call.
std::shared_ptr<Material> LookMaterial(Device& d, const ItemEntry& e, int id) {
    // A reference to the map slot, so the assignments below also fill the cache.
    auto& m = ItemContent::Of(d).looks[id];
    if (m) return m;
    m = ContentKit::Tint(d, "Default", e.color);
    // Without a tinted material the item still gets a plain one, so callers can use the result
    // without a null test. The colour set next matters for this case, as the new material does not
    // have it yet.
    if (!m) m = std::make_shared<Material>();
    m->color = e.color;
    m->name = "Item" + std::to_string(id);
    return m;
}

// Decides whether BuildLook adds a GoldenFruitHandler. The answer is yes unless the id is listed,
// so a new special item can turn golden until it is added here.
bool CanBeGolden(int id) {
    switch (id) {
    case ItemsHandler::kBoxedStructure:
    case ItemsHandler::kFloodRelic:
    case ItemsHandler::kValueRelic:
    case ItemsHandler::kPaintVial:
    case ItemsHandler::kSubmarineRemote:
    case ItemsHandler::kSeedPacket:
    case ItemsHandler::kKey:
    case ItemsHandler::kMeteorOffering:
    case ItemsHandler::kGatePass:
    case ItemsHandler::kFerryPass:
        return false;
    default:
        return true;
    }
}

// The model with the parts every use shares; returns the renderer that gold and paint recolour.
MeshRenderer* BuildLook(GameObject& root, int id, const ItemEntry& e) {
    // The special kinds below are chosen by item id and not by shape name. Their extra parts are
    // placed to fit a particular shape, so changing the shape in the data or its size in
    // BuildShape means checking these offsets too.
    Device& d = root.device();
    GameObject* body = ContentKit::AddVisual(d, &root.transform(), "Body", ShapeMesh(d, e.shape),
                                             LookMaterial(d, e, id), {0, 0, 0});
    auto* renderer = body->GetComponent<MeshRenderer>();
    if (id == ItemsHandler::kSeedPacket) {
        auto* seed = root.AddComponent<SeedPacketScript>();
        seed->SelfColor = renderer;
        // One icon for each broad side of the packet. The packet shape is 0.05 thick, so its sides
        // lie at z = -0.025 and 0.025; the icons at -0.03 and 0.03 stand 0.005 clear of them.
        for (int side = 0; side < 2; ++side) {
            GameObject* spot = d.CreateObject(side ? "IconBack" : "IconFront", &root.transform());
            spot->transform().SetLocalPosition({0, 0.05f, side ? 0.03f : -0.03f});
            auto* rt = spot->AddComponent<RectTransform>();
            rt->sizeDelta = {64, 64};
            auto* image = spot->AddComponent<Image>();
            image->raycastTarget = false;
            seed->IconDisplaySpots.push_back(image);
        }
    } else if (id == ItemsHandler::kBoxedStructure) {
        // The layers are stacked along -z: the box shape ends at -0.30, the label, 0.02 thick,
        // reaches from there to -0.32, and the icon lies at -0.325. Equal depths would make the
        // surfaces flicker through one another.
        auto* box = root.AddComponent<BoxxedStructureScript>();
        GameObject* label =
            ContentKit::AddVisual(d, &root.transform(), "Label", ContentKit::Box(d, {0.3f, 0.3f, 0.02f}),
                                  ContentKit::MaterialNamed(d, "White"), {0, 0.02f, -0.31f});
        box->Label = label->GetComponent<MeshRenderer>();
        GameObject* spot = d.CreateObject("Icon", &root.transform());
        spot->transform().SetLocalPosition({0, 0.02f, -0.325f});
        spot->AddComponent<RectTransform>()->sizeDelta = {64, 64};
        auto* image = spot->AddComponent<Image>();
        image->raycastTarget = false;
        box->IconImage = image;
    } else if (id == ItemsHandler::kPaintVial) {
        auto* vial = root.AddComponent<PaintVialScript>();
        // The liquid is a visual of its own, so the script's Paint points at a separate renderer
        // and not at the body of the vial.
        GameObject* liquid =
            ContentKit::AddVisual(d, &root.transform(), "Liquid", ContentKit::Cylinder(d, 0.07f, 0.22f, 10),
                                  ContentKit::MaterialNamed(d, "White"), {0, -0.04f, 0});
        vial->Paint = liquid->GetComponent<MeshRenderer>();
    }
    // Done after the body exists, because the handler needs its renderer. The kinds left out have
    // no such component, so code that looks for one must accept nullptr.
    if (CanBeGolden(id)) root.AddComponent<GoldenFruitHandler>()->GoldSurface = renderer;
    return renderer;
}

// The builder behind an item lying in the world: a physics body that is networked, saved and can
// be prompted for. An unknown id returns before anything is added and leaves the root bare. The
// steps below depend on their order, since later ones read components that earlier ones added.
void BuildWorldItem(GameObject& root, int id) {
    Device& d = root.device();
    const ItemEntry* e = ItemContent::Of(d).Entry(id);
    if (!e) return;
    // Left on the plot, it is saved with it.
    root.SetTag(PlotSaveSystem::kSaveableTag);
    auto* item = root.AddComponent<ItemScript>();
    item->ItemID = id;
    item->RotTime = kRotSeconds;
    auto* body = root.AddComponent<Rigidbody>();
    body->SetMass(0.5f);
    // The same box for all items, whatever their shape, so a long or tiny model does not match its
    // collider exactly.
    root.AddComponent<BoxCollider>()->SetSize({0.5f, 0.45f, 0.5f});
    root.AddComponent<NetworkObject>();
    root.AddComponent<NetworkTransform>();
    BuildLook(root, id, *e);
    // Read back only now, because BuildLook is what adds the handler. It is nullptr for the kinds
    // CanBeGolden turns down.
    item->goldfruit = root.GetComponent<GoldenFruitHandler>();
    // Comes after the item's id and gold handler are set, so the prompt code is handed a filled-in
    // ItemScript.
    AddItemPromptVolume(root, *item);
}

// The builder behind an item in a player's hand. It has the same look as the world item but no
// ItemScript, rigid body, collider or save tag, so it neither falls nor blocks and is not saved as
// an item. An unknown id leaves the root bare.
void BuildCarriedModel(GameObject& root, int id) {
    Device& d = root.device();
    const ItemEntry* e = ItemContent::Of(d).Entry(id);
    if (!e) return;
    auto* identity = root.AddComponent<NetworkObject>();
    root.AddComponent<NetworkTransform>();
    BuildLook(root, id, *e);
    root.AddComponent<HeldItemFollow>()->networkobject = identity;
    // Scales the root, so icons, labels and liquid added by BuildLook shrink along with the body.
    root.transform().SetLocalScale({0.8f, 0.8f, 0.8f});
}

// A 32-pixel icon: the fruit's colour in a round badge on a light card.
UiSprite FruitIcon(const ItemEntry& e) {
    return ContentKit::PaintIcon([&](int x, int y) {
        // The fruit is a disc of radius 10 (100 is its square) around (15.5, 14), and it wins over
        // the stem. At x = 15, row 23 gives 0.25 + 81 and is fruit, while row 24 gives 0.25 + 100
        // and is stem, so the two join without a gap.
        float dx = float(x) - 15.5f, dy = float(y) - 14.0f;
        bool fruit = dx * dx + dy * dy < 100.0f;
        bool stem = x >= 15 && x <= 16 && y >= 24 && y <= 28;
        return fruit ? e.color : stem ? Color{0.4f, 0.28f, 0.15f, 1} : Color{0.96f, 0.92f, 0.8f, 1};
    });
}

// The hand on a player template: its anchor, its five buttons and the gold looks.
RectTransform* HandButton(Device& d, Transform* canvas, const char* name, const char* label, Vector2 position,
                          Color face) {
    GameObject* g = d.CreateObject(name, canvas);
    auto* rt = g->AddComponent<RectTransform>();
    // Positions count from the canvas's lower right corner: {-150, 260} is 150 to the left and 260
    // up. That keeps the buttons in the same corner at any screen width.
    rt->AnchorAt({1, 0});
    rt->anchoredPosition = position;
    rt->sizeDelta = {200, 110};
    g->AddComponent<Image>()->color = face;
    g->AddComponent<Button>();
    GameObject* textObject = d.CreateObject("Label", &g->transform());
    auto* trt = textObject->AddComponent<RectTransform>();
    trt->Stretch();
    auto* text = textObject->AddComponent<Text>();
    text->text = label;
    text->fontSize = 36;
    text->alignment = TextAlignment::MiddleCenter;
    // The label covers the whole button, so it must let presses through to the image beneath.
    text->raycastTarget = false;
    // Buttons start hidden, so a player with empty hands does not see them; callers keep the
    // object in order to show it later.
    g->SetActive(false);
    return rt;
}

// Searches depth first, beginning with `t` itself, and returns the first match in child order.
// With two objects of one name the earlier branch wins; with none the result is nullptr.
GameObject* FindNamed(Transform& t, std::string_view name) {
    if (t.gameObject().Name() == name) return &t.gameObject();
    for (auto* c : t.Children())
        if (GameObject* g = FindNamed(*c, name)) return g;
    return nullptr;
}

// Fits a finished player object with its hand. Both PlayerHandler and PlayerHand must already be
// on the root, otherwise nothing is changed.
void AddHand(GameObject& root) {
    Device& d = root.device();
    auto* owner = root.GetComponent<PlayerHandler>();
    auto* player = root.GetComponent<PlayerHand>();
    if (!owner || !player) return;
    // Without a HandAnchor in the hierarchy the slot location keeps the value it had.
    if (GameObject* hand = FindNamed(root.transform(), "HandAnchor")) player->InventorySlotLocation = hand;
    player->inventoryslotvector = {0, -0.2f, 0.12f};
    // A material already set by the player's own builder is kept; the same holds for the wall.
    if (!player->GoldFruitMaterial) player->GoldFruitMaterial = ContentKit::MaterialNamed(d, "GoldFruit");
    if (!player->GoldWallMaterial) player->GoldWallMaterial = ContentKit::MaterialNamed(d, "GoldWall");
    player->GoldFruitOutlineColor = {1.0f, 0.86f, 0.25f, 1.0f};
    // The anchor and the gold looks above are set even for a player without a canvas; only the
    // buttons are skipped.
    if (!owner->CameraCanvasGameobject) return;
    Transform* canvas = &owner->CameraCanvasGameobject->transform();
    // The click handlers hold this reference and test it at each press, so a press after the hand
    // is gone does nothing.
    Ref<PlayerHand> self = player;
    auto drop = HandButton(d, canvas, "ExitDropButton", PlayerHand::kDropLabel, {-150, 260}, {0.75f, 0.3f, 0.25f, 0.9f});
    drop->gameObject().GetComponent<Button>()->onClick.AddListener([self] {
        if (self) self->DropItem();
    });
    player->ExitDropButton = &drop->gameObject();
    auto open = HandButton(d, canvas, "OpenButton", "Open", {-150, 390}, {0.3f, 0.6f, 0.3f, 0.9f});
    open->gameObject().GetComponent<Button>()->onClick.AddListener([self] {
        if (self) self->OpenBox();
    });
    player->OpenButton = &open->gameObject();
    // May be empty on a template without PlayerAbilities. The Eat and Use buttons are still built,
    // but pressing them then does nothing.
    Ref<PlayerAbilities> abilities = root.GetComponent<PlayerAbilities>();
    auto eat = HandButton(d, canvas, "EatButton", "Eat", {-370, 260}, {0.9f, 0.6f, 0.2f, 0.9f});
    eat->gameObject().GetComponent<Button>()->onClick.AddListener([abilities] {
        if (abilities) abilities->ConsumeFruit();
    });
    player->EatButton = &eat->gameObject();
    // Use lies on exactly the same spot as Eat, so the two must not be shown together: the later
    // one would cover the other.
    auto use = HandButton(d, canvas, "UseButton", "Use", {-370, 260}, {0.3f, 0.5f, 0.9f, 0.9f});
    use->gameObject().GetComponent<Button>()->onClick.AddListener([abilities] {
        if (abilities) abilities->UseRelic();
    });
    player->UseButton = &use->gameObject();
    // The remote's part: a signal line, and the call button only where a dock gives a signal.
    GameObject* remote = d.CreateObject("SubmarineRemoteButtons", canvas);
    auto* remoteRect = remote->AddComponent<RectTransform>();
    remoteRect->AnchorAt({1, 0});
    remoteRect->anchoredPosition = {-370, 390};
    remoteRect->sizeDelta = {200, 110};
    // Hides the group as a whole. The call button inside is also hidden by HandButton, so both
    // must be switched on before it appears, while the signal line needs only the group.
    remote->SetActive(false);
    Text* signal = UiBuild::Label(d, &remote->transform(), "SubmarineRemotePanel", "GO TO A WOOD DOCK FOR SIGNAL",
                                  {0, 95}, {420, 60}, 28, Color::White(), UiFontStyle::Regular);
    auto sub = HandButton(d, &remote->transform(), "UseRemoteButton", "Call Sub", {0, 0}, {0.2f, 0.5f, 0.6f, 0.9f});
    // HandButton anchors to the lower right corner, which suits the canvas but not this small
    // group; the button is moved to the group's middle here.
    sub->AnchorAt({0.5f, 0.5f});
    sub->gameObject().GetComponent<Button>()->onClick.AddListener([self] {
        if (self) self->SpawnSubmarine();
    });
    player->SubmarineRemoteButtons = remote;
    if (auto* screen = root.GetComponent<SubmarineRemoteScreen>()) {
        screen->UseRemoteButton = &sub->gameObject();
        screen->SubmarineRemotePanel = signal;
    }
}

// Replaces a registered template by one that runs the old builder and then adds the hand. A name
// that is not registered is left alone. Calling this twice for one name would stack two layers and
// add the hand's buttons twice.
void WrapPlayerTemplate(Device& device, const std::string& name) {
    const TemplateBuilder* existing = device.Content().FindTemplate(name);
    if (!existing) return;
    // A copy, because the entry behind the pointer is about to be registered anew and the lambda
    // needs a builder that outlives this call.
    TemplateBuilder inner = *existing;
    device.Content().RegisterTemplate(name, [inner](GameObject& root) {
        // The old builder goes first: AddHand looks for the components, canvas and anchor that it
        // creates.
        inner(root);
        AddHand(root);
    });
}

} // namespace

// Returns the cached material itself, so a change made to it shows on other items of that id.
std::shared_ptr<Material> ItemLook(Device& device, int itemID) {
    const ItemEntry* e = ItemContent::Of(device).Entry(itemID);
    return e ? LookMaterial(device, *e, itemID) : nullptr;
}

// The one place that forms the name, used both to register the template and to fill ItemPrefabs,
// so the two cannot drift apart. Id 7 gives "Item7".
std::string WorldItemTemplate(int itemID) {
    return "Item" + std::to_string(itemID);
}

// Id 7 gives "HeldItem7"; the prefix keeps it distinct from the world item's template.
std::string CarriedModelTemplate(int itemID) {
    return "HeldItem" + std::to_string(itemID);
}

void RegisterItemTemplates(Device& device) {
    ItemContent& content = ItemContent::Of(device);
    // Must happen before the loop, and before a builder runs, since both read the stored
    // catalogue. On failure no item templates are registered, but the players still get their
    // hands below.
    content.catalogue = ItemCatalogue::Load(ContentFile("items.json"), device.GetLog());
    if (content.catalogue)
        for (size_t i = 0; i < content.catalogue->items.size(); ++i) {
            int id = int(i);
            // Only the world item is marked as saved with the plot; the carried model below is
            // not. The lambdas capture the id alone and no pointer into the catalogue.
            device.Content().RegisterTemplate(WorldItemTemplate(id),
                                              [id](GameObject& root) { BuildWorldItem(root, id); },
                                              {.savedWithPlot = true});
            device.Content().RegisterTemplate(CarriedModelTemplate(id),
                                              [id](GameObject& root) { BuildCarriedModel(root, id); });
        }
    WrapPlayerTemplate(device, "Player");
    WrapPlayerTemplate(device, "NetworkPlayer");
}

// Creates the scene's ItemsHandler from the stored data. On failure it returns before creating an
// object, so no half-filled handler is left behind.
bool AddItemCatalogue(Device& device) {
    ItemContent& content = ItemContent::Of(device);
    if (!content.catalogue) {
        device.GetLog().Error("[ITEMS] no item data: the scene has no item catalogue");
        return false;
    }
    GameObject* g = device.CreateObject("ItemsHandler");
    auto* items = g->AddComponent<ItemsHandler>();
    auto* render = device.GetModule<RenderModule>();
    for (size_t i = 0; i < content.catalogue->items.size(); ++i) {
        const ItemEntry& e = content.catalogue->items[i];
        int id = int(i);
        // The lists filled in this loop run in parallel and are indexed by item id. An entry must
        // be pushed to them for every item, even a null one, or later ids would read their
        // neighbour's data.
        items->ItemNames.push_back(e.name);
        items->ItemRarities.push_back(e.rarity);
        items->ItemValue.push_back(e.value);
        items->GrowthTimeMinutes.push_back(e.growthMinutes);
        items->ItemPrefabs.emplace_back(WorldItemTemplate(id));
        items->ItemModels.emplace_back(CarriedModelTemplate(id));
        std::shared_ptr<Material> paint;
        // A null paint is normal for items that name none. It also results when there is no render
        // module, silently, or when the named material is missing, with a warning.
        if (e.paint && render) {
            paint = render->Materials().Get(*e.paint);
            if (!paint)
                device.GetLog().Warning(Str("[ITEMS] item ", id, " names the missing paint ", *e.paint));
        }
        items->ItemColor.push_back(paint);
        // A pale version of the item's colour: each channel is squeezed from 0..1 into 0.55..1, so
        // 0.2 becomes 0.64 and even black gives a light grey packet.
        Color packet{0.55f + 0.45f * e.color.r, 0.55f + 0.45f * e.color.g, 0.55f + 0.45f * e.color.b, 1};
        auto packetMaterial = ContentKit::Tint(device, "Default", packet);
        if (packetMaterial) packetMaterial->name = "SeedPack" + std::to_string(id);
        items->SeedPackMaterial.push_back(packetMaterial);
        items->ItemIcon.push_back(FruitIcon(e));
        items->FruitWoodColor.push_back(ContentKit::Tint(device, "Wood", e.wood));
        items->FruitLeafColor.push_back(ContentKit::Tint(device, "Leaf", e.leaf));
    }
    // The three rarity lists also run in step, in catalogue order, so one index gives a rarity's
    // name and both its colours.
    for (const RarityEntry& r : content.catalogue->rarities) {
        items->RarityNames.push_back(r.name);
        items->RarityMainColors.push_back(r.main);
        items->RaritySecondaryColors.push_back(r.secondary);
    }
    return true;
}

} // namespace bramble
