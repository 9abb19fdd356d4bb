/*
 * Registers four building pieces and the workshop scene as named builders, and adds the menu
 * button that leads there. Each piece builder centres its model and collider on a root at floor
 * level. BuildWorkshop makes the camera, light and ground, then the TileGridManager, then the
 * canvas whose script is given that tool. The tool is given the pieces by template name alone, so
 * the strings set there and those in RegisterTileWorkshop have to agree.
 */
#include "content/TileWorkshopContent.h"
#include "content/ContentKit.h"
#include "engine/core/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "flow/MainMenuScript.h"
#include "flow/TileWorkshopScript.h"

namespace bramble {

namespace {

using namespace UiBuild;

// Two-metre cells, as on the plot.
constexpr float kCell = 2.0f;
constexpr int kCells = 8;
constexpr float kWallHeight = 2.2f;
// Works out as -2 * 7 * 0.5 = -7 on x and z. Eight points two metres apart then end at +7, so the
// grid is centred on the world origin; using kCells without the - 1 would shift it by half a cell.
const Vector3 kOrigin{-kCell * (kCells - 1) * 0.5f, 0, -kCell * (kCells - 1) * 0.5f};

// Unlit, so a highlight keeps its colour whatever the sun does, and transparent, so the alpha in
// the colour counts. Each call makes a new material, so the two highlights can't tint each other.
std::shared_ptr<Material> Glow(const char* name, Color c) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->color = c;
    m->unlit = true;
    m->SetTransparent(true);
    return m;
}

// The slab is 0.2 thick and centred 0.1 below the root, which puts its top at y = 0, where walls
// and machines have their base.
void FloorTile(GameObject& root) {
    Device& d = root.device();
    // A slab a little smaller than its cell, so the grid reads.
    ContentKit::AddVisual(d, &root.transform(), "Slab", ContentKit::RoundedBox(d, {kCell * 0.94f, 0.2f, kCell * 0.94f}, 0.05f),
                          ContentKit::Paint(d, "Default", "path"), {0, -0.1f, 0});
    // Covers the full 2 m cell although the slab is only 1.88 wide, so the 0.12 gaps between
    // neighbouring slabs are visible but leave no holes in the colliders.
    auto* body = root.AddComponent<BoxCollider>();
    body->SetSize({kCell, 0.2f, kCell});
    body->SetCenter({0, -0.1f, 0});
}

// Runs along the root's x axis and is thin along z, so turning the root by 90 degrees makes it run
// the other way. Its base is at the root's height.
void WallPiece(GameObject& root) {
    Device& d = root.device();
    root.AddComponent<WallTile>();
    ContentKit::AddVisual(d, &root.transform(), "Wall", ContentKit::RoundedBox(d, {kCell, kWallHeight, 0.25f}, 0.06f),
                          ContentKit::Paint(d, "Wood", "wood"), {0, kWallHeight * 0.5f, 0});
    auto* body = root.AddComponent<BoxCollider>();
    body->SetSize({kCell, kWallHeight, 0.25f});
    body->SetCenter({0, kWallHeight * 0.5f, 0});
}

// The root stays at floor level like the other pieces. The slab is lifted to 2.2 + 0.11 = 2.31, so
// its underside rests exactly on the wall tops.
void RoofPiece(GameObject& root) {
    Device& d = root.device();
    ContentKit::AddVisual(d, &root.transform(), "Roof", ContentKit::RoundedBox(d, {kCell, 0.22f, kCell}, 0.05f),
                          ContentKit::Paint(d, "Default", "roof"), {0, kWallHeight + 0.11f, 0});
    auto* body = root.AddComponent<BoxCollider>();
    body->SetSize({kCell, 0.22f, kCell});
    body->SetCenter({0, kWallHeight + 0.11f, 0});
}

void MachinePiece(GameObject& root) {
    Device& d = root.device();
    root.AddComponent<Machine>(std::array<int, 2>{1, 1});
    Transform* t = &root.transform();
    ContentKit::AddVisual(d, t, "Body", ContentKit::RoundedBox(d, {1.3f, 1.1f, 1.1f}, 0.12f),
                          ContentKit::Paint(d, "Default", "metal"), {0, 0.55f, 0});
    // A hopper on top and a lamp in front, so its turn shows.
    ContentKit::AddVisual(d, t, "Hopper", ContentKit::Cone(d, 0.4f, 0.5f, 6), ContentKit::Paint(d, "Default", "gold"),
                          {-0.25f, 1.35f, 0});
    ContentKit::AddVisual(d, t, "Lamp", ContentKit::Box(d, {0.3f, 0.3f, 0.12f}), ContentKit::Paint(d, "Default", "lantern"),
                          {0.3f, 0.7f, 0.58f});
    // Matches the body's box only: the hopper above it and the front of the lamp stick out of the
    // collider.
    auto* body = root.AddComponent<BoxCollider>();
    body->SetSize({1.3f, 1.1f, 1.1f});
    body->SetCenter({0, 0.55f, 0});
}

void BuildWorkshop(Device& d) {
    GameObject* cam = d.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 15, -15});
    cam->transform().LookAt({0, 0, 1});
    cam->AddComponent<Camera>();

    GameObject* sun = d.CreateObject("Sun");
    sun->transform().SetEulerAngles({55, -35, 0});
    sun->AddComponent<Light>();

    GameObject* ground = d.CreateObject("Ground");
    // The box's top is at -0.7 + 0.5 = -0.2, level with the underside of the floor slabs, so a
    // laid floor stands clear of the grass.
    ContentKit::AddVisual(d, &ground->transform(), "Grass", ContentKit::Box(d, {60, 1, 60}),
                          ContentKit::Paint(d, "Grass", "grass"), {0, -0.7f, 0});

    GameObject* toolObject = d.CreateObject("TileGrid");
    auto* tool = toolObject->AddComponent<TileGridManager>();
    tool->TilePrefab = "WorkshopFloorTile";
    tool->RoofTilePrefab = "WorkshopRoofTile";
    tool->WallTilePrefab = "WorkshopWallTile";
    tool->MachinePrefabs = {"WorkshopMachine"};
    // Grid and pieces share kCell: floor, roof and wall widths follow a change to it, but the
    // machine's 1.3 m body is fixed and has to fit the cell.
    tool->GridWidth = kCells;
    tool->GridHeight = kCells;
    tool->TileSize = kCell;
    tool->GridOrigin = kOrigin;
    tool->HighlightMaterial = Glow("HighlightAllowed", {0.35f, 0.95f, 0.45f, 0.55f});
    tool->InvalidHighlightMaterial = Glow("HighlightRefused", {0.95f, 0.25f, 0.2f, 0.55f});

    GameObject* canvasObject = d.CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>();
    Transform* root = &canvasObject->transform();
    Image* bar = Box(d, root, "HelpBar", {0, 0}, {1500, 150}, {0.1f, 0.12f, 0.16f, 0.8f});
    bar->gameObject().GetComponent<RectTransform>()->AnchorAt({0.5f, 1});
    bar->gameObject().GetComponent<RectTransform>()->anchoredPosition = {0, -110};
    Label(d, &bar->transform(), "Title", "TILE WORKSHOP", {0, 38}, {1400, 60}, 44, Color::White());
    Text* hint = Label(d, &bar->transform(), "Keys", "1 WALL   2 ROOF   3 MACHINE   4 DELETE   R TURN", {0, -30},
                       {1400, 50}, 32, {0.85f, 0.9f, 1, 1});
    hint->fontStyle = UiFontStyle::Regular;
    Text* mode = Label(d, root, "Mode", "", {0, 0}, {700, 70}, 40, Color::White());
    mode->gameObject().GetComponent<RectTransform>()->AnchorAt({0.5f, 0});
    mode->gameObject().GetComponent<RectTransform>()->anchoredPosition = {0, 90};

    auto* screen = canvasObject->AddComponent<TileWorkshopScript>();
    screen->tool = tool;
    screen->modeText = mode;
    // The click handler keeps a Ref and checks it on each click, so a click after the script has
    // gone does nothing.
    Ref<TileWorkshopScript> back(screen);
    Button* backButton = BigButton(d, root, "BackButton", "BACK  (Esc)", {0, 0}, {0.45f, 0.50f, 0.56f, 1}, [back] {
        if (TileWorkshopScript* s = back.Get()) s->BackToMenu();
    }, {360, 100});
    auto* backRect = backButton->gameObject().GetComponent<RectTransform>();
    backRect->AnchorAt({0, 0});
    backRect->anchoredPosition = {230, 90};
}

} // namespace

void RegisterTileWorkshop(Device& device) {
    device.Content().RegisterTemplate("WorkshopFloorTile", FloorTile);
    device.Content().RegisterTemplate("WorkshopWallTile", WallPiece);
    device.Content().RegisterTemplate("WorkshopRoofTile", RoofPiece);
    device.Content().RegisterTemplate("WorkshopMachine", MachinePiece);
    device.Content().RegisterScene(kTileWorkshopScene, BuildWorkshop);
}

// The MainMenuScript is looked up once, here, so it has to be on menuManager before this call;
// without it the button is still made but a click does nothing.
void AddTileWorkshopButton(Device& d, GameObject& modesPanel, GameObject& menuManager) {
    Ref<MainMenuScript> menu(menuManager.GetComponent<MainMenuScript>());
    BigButton(d, &modesPanel.transform(), "TileWorkshopButton", "TILE WORKSHOP", {0, -150}, {0.22f, 0.47f, 0.86f, 1},
              [menu] {
                  if (MainMenuScript* m = menu.Get()) m->LoadTileWorkshop();
              });
}

} // namespace bramble
