/*
 * Builds a new player's guided start, in the world and on the screen. PlaceTutorial sets out the
 * free truck's pedestal, the objective markers and the guiding line, and hands them to a
 * TutorialScript. The truck is sold as a boxed structure; once it is placed, the BuildingHandler's
 * onFirstPlaced callback runs DeliverTruck, which swaps it for the drivable one.
 * BuildTutorialScreen fills in the player's TutorialScreen, whose buttons reach the tutorial
 * through TutorialScript::Instance() or their own page. RegisterTutorialContent has to run before
 * a truck is delivered, since DeliverTruck creates it by template name.
 */
#include "content/TutorialContent.h"
#include "building/BuildingHandler.h"
#include "content/ContentKit.h"
#include "content/IslandScene.h"
#include "content/StoreContent.h"
#include "content/VehicleContent.h"
#include "economy/StorePedestalScript.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkObject.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuild.h"
#include "farming/ItemsHandler.h"
#include "persistence/PlotSaveSystem.h"
#include "player/ChatScreen.h"
#include "player/PlayerHandler.h"
#include "prompts/KeyHints.h"
#include "session/Session.h"
#include "world/ToDoLine.h"
#include "world/TutorialPanel.h"
#include "world/TutorialScreen.h"
#include "world/TutorialScript.h"

namespace bramble {

namespace {

constexpr int kDeliveryTruck = 15; // the catalogue's "Delivery Truck"
// DeliverTruck recognises the placed box by this template name, so it has to match the name the
// structure is created under.
constexpr const char* kTruckStructure = "TutorialTruck";
constexpr const char* kDeliveredTruck = "DeliveryTruck";
// The free truck stands at the store's edge towards the spawn, between two of its ring.
constexpr Vector3 kTruckPedestal{4.45f, 0, -14.95f};
constexpr Vector3 kPlotCentre{18, 0, 0};
// The tutorial's fruit lies on the meadow between the plot and the sell point.
constexpr Vector3 kFruitSpot{2, 0, 9};

// An empty object that only marks a position. The y of the given point is ignored: the height is
// the island's ground at x and z plus the given amount, so the plot's marker hovers 0.15 above the
// ground there.
GameObject* Marker(Device& d, const char* name, Vector3 at, float above) {
    GameObject* g = d.CreateObject(name);
    g->transform().SetPosition({at.x, IslandHeight(at.x, at.z) + above, at.z});
    return g;
}

// Chevrons pointing along the line, on a clear ground: they crawl towards the objective.
std::shared_ptr<Material> LineMaterial() {
    constexpr int kW = 32, kH = 16;
    auto tex = std::make_shared<Texture>(kW, kH);
    tex->name = "ToDoLineChevrons";
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The half pixel makes the two halves mirror each other: rows 7 and 8 both give 0.5 /
            // 8 = 0.0625, rows 0 and 15 both give 0.9375.
            float v = std::abs(float(y) + 0.5f - kH * 0.5f) / (kH * 0.5f); // 0 in the middle, 1 at the edges
            float u = float(x) / kW;
            // A chevron: its arms run back from the tip at u = 0.75.
            float tip = 0.75f - 0.35f * v;
            // A band 0.28 of the width, moved back as v grows. In the middle rows the tip is at
            // 0.728 and pixels 15 to 23 are lit; in the outer rows it is at 0.422 and pixels 5 to
            // 13 are, which gives the arrow shape.
            bool chevron = u <= tip && u >= tip - 0.28f;
            Color c = chevron ? Color{1, 0.97f, 0.55f, 1} : Color{1, 0.62f, 0.12f, 0.55f};
            tex->SetPixel(x, y, c);
        }
    tex->Apply();
    auto m = std::make_shared<Material>();
    m->name = "ToDoLine";
    m->mainTexture = tex;
    m->unlit = true;
    // The strip shows from both sides, so it doesn't matter which way its face is turned.
    m->doubleSided = true;
    m->SetTransparent(true);
    return m;
}

void DeliveredTruck(GameObject& root) {
    BuildTruck(root);
    // Parked on the plot, it is saved with it.
    root.SetTag(PlotSaveSystem::kSaveableTag);
}

// A placed truck box becomes the drivable truck where it stands.
void DeliverTruck(GameObject& structure) {
    Device& d = structure.device();
    // The callback is handed whatever structure was placed; all but the truck box are left as they
    // are.
    if (structure.TemplateName() != kTruckStructure) return;
    const Transform& at = structure.transform();
    GameObject* truck = d.Instantiate(kDeliveredTruck, at.Position(), at.Rotation());
    // Leaves the placed box standing if no truck could be made, so the player doesn't lose both.
    if (!truck) return;
    // In a shared session the truck has to be spawned through its NetworkObject; in a game alone
    // it is made local instead.
    if (Session::Of(d).IsMultiplayer()) {
        if (auto* identity = truck->GetComponent<NetworkObject>()) identity->Spawn(false);
    } else {
        MakeLocal(*truck);
    }
    // Comes last because the position and rotation are read through a reference to this
    // structure's own transform.
    DespawnOrDestroy(structure);
}

Text* HelpLine(Device& d, Transform* page, const char* name, const char* text, float y, int size) {
    Text* t = UiBuild::Label(d, page, name, text, {0, y}, {820, 90}, size, UiBuild::kInk, UiFontStyle::Regular);
    t->wrap = true;
    return t;
}

// A help page with its button; the pages stack, the first on top.
void HelpPage(Device& d, Transform* panels, const char* title, const char* line1, const char* line2, bool last) {
    Image* page = UiBuild::Box(d, panels, title, {0, 0}, {900, 520}, {0.98f, 0.95f, 0.86f, 1});
    auto* panel = page->gameObject().AddComponent<TutorialPanel>();
    UiBuild::Label(d, &page->transform(), "Title", title, {0, 190}, {820, 80}, 54);
    // The two lines are 110 apart in boxes 90 tall, which keeps 20 between them even when both
    // wrap to fill their box.
    HelpLine(d, &page->transform(), "Line1", line1, {70}, 34);
    HelpLine(d, &page->transform(), "Line2", line2, {-40}, 34);
    Ref<TutorialPanel> self = panel;
    // The flag picks the button's name, caption, colour and action together: the last page ends
    // the tutorial, the others go on to the next. The handler holds a Ref, so a click on a page
    // that has gone does nothing.
    UiBuild::BigButton(d, &page->transform(), last ? "EndButton" : "NextButton", last ? "LET'S PLAY" : "NEXT",
                       {0, -190}, last ? Color{0.3f, 0.72f, 0.35f, 1} : Color{0.22f, 0.47f, 0.86f, 1}, [self, last] {
                           if (!self) return;
                           if (last)
                               self->EndTutorial();
                           else
                               self->Next();
                       });
}

GameObject* KeyCap(Device& d, Transform* parent, const char* name, Vector2 anchor, Vector2 at, Vector2 size) {
    Image* cap = UiBuild::Box(d, parent, name, {0, 0}, size, {0.1f, 0.12f, 0.16f, 0.78f});
    // A cap lies over the button it belongs to, so it must not catch the clicks meant for that
    // button.
    cap->raycastTarget = false;
    auto* rt = cap->gameObject().GetComponent<RectTransform>();
    rt->AnchorAt(anchor);
    rt->anchoredPosition = at;
    UiBuild::Label(d, &cap->transform(), "Key", "", {0, 0}, size, 28, Color::White());
    // Starts hidden and with an empty label; KeyHints gets the object to work with.
    cap->gameObject().SetActive(false);
    return &cap->gameObject();
}

// Relies on the caller having checked CameraCanvasGameobject. A missing settings or chat button
// just leaves its hint unset, while the interact and screenshot caps hang on the canvas itself and
// are made in any case.
void BuildKeyHints(Device& d, GameObject& root, PlayerHandler& player) {
    auto* hints = root.AddComponent<KeyHints>();
    Transform* canvas = &player.CameraCanvasGameobject->transform();
    // Each key on its button; a hint on its own button comes and goes with it.
    if (player.SettingsButton)
        hints->pauseHint = KeyCap(d, &player.SettingsButton->transform(), "PauseKey", {0, 0}, {-10, -10}, {84, 44});
    if (auto* chat = root.GetComponent<ChatScreen>(); chat && chat->ChatButton)
        hints->chatHint = KeyCap(d, &chat->ChatButton->transform(), "ChatKey", {1, 0}, {10, -10}, {70, 44});
    hints->interactHint = KeyCap(d, canvas, "InteractKey", {0.5f, 0}, {0, 60}, {300, 56});
    // Above the bottom banner's row: on an upright phone the banner reaches the right-hand corner.
    hints->screenshotHint = KeyCap(d, canvas, "ScreenshotKey", {1, 0}, {-30, 130}, {330, 48});
}

} // namespace

void RegisterTutorialContent(Device& device) {
    device.Content().RegisterTemplate(kDeliveredTruck, DeliveredTruck, {.savedWithPlot = true});
}

void PlaceTutorial(Device& d) {
    StoreOffer truck;
    // The offer's vehicle flag stays false: what is sold here is a box to place on the plot, and
    // it becomes a vehicle only in DeliverTruck.
    truck.itemID = ItemsHandler::kBoxedStructure;
    truck.structureID = kDeliveryTruck;
    truck.cost = 0; // a new player can always start
    truck.tint = {0.95f, 0.55f, 0.2f, 1};
    GameObject* pedestal = PlaceOffer(d, truck, kTruckPedestal, IslandPlaces::kSpawn, "TruckPedestal");

    // The BuildingHandler has to exist by now. Without one the callback is never set, and a placed
    // truck box stays a box.
    if (auto* building = d.FindObjectOfType<BuildingHandler>(true)) building->onFirstPlaced = DeliverTruck;

    GameObject* tutorialObject = d.CreateObject("Tutorial");
    auto* tutorial = tutorialObject->AddComponent<TutorialScript>();
    tutorial->TruckObjective = pedestal;
    tutorial->PlotObjective = Marker(d, "PlotObjective", kPlotCentre, 0.15f);
    tutorial->FruitSpawnLocation = Marker(d, "FruitSpawnLocation", kFruitSpot, 0.6f);
    tutorial->SellBoxObjective = Marker(d, "SellBoxObjective", IslandPlaces::kSellPoint, 0.0f);

    GameObject* lineObject = d.CreateObject("ToDoLine");
    auto* line = lineObject->AddComponent<LineRenderer>();
    line->SetWidth(0.45f);
    line->material = LineMaterial();
    auto* todo = lineObject->AddComponent<ToDoLine>();
    todo->lineRenderer = line;
    tutorial->TutorialLine = todo;
    // Switched off only after it is fully wired; the tutorial still reaches it through
    // TutorialLine.
    lineObject->SetActive(false);
}

void BuildTutorialScreen(GameObject& root, PlayerHandler& player) {
    Device& d = root.device();
    auto* screen = root.GetComponent<TutorialScreen>();
    // Without a TutorialScreen or a canvas nothing is built, and that includes the key hints at
    // the end.
    if (!screen || !player.CameraCanvasGameobject) return;
    Transform* canvas = &player.CameraCanvasGameobject->transform();

    Image* todo = UiBuild::Box(d, canvas, "ToDoPanel", {0, 0}, {380, 140}, {0.98f, 0.95f, 0.86f, 0.92f});
    todo->raycastTarget = false;
    auto* todoRect = todo->gameObject().GetComponent<RectTransform>();
    todoRect->AnchorAt({0.5f, 1});
    todoRect->anchoredPosition = {0, -30};
    screen->toDoText = UiBuild::Label(d, &todo->transform(), "ToDoText", "", {0, 0}, {360, 130}, 38);
    screen->ToDoPanel = &todo->gameObject();
    todo->gameObject().SetActive(false);

    // Looks the tutorial up at the moment of the click and captures nothing, so the screen can be
    // built before the tutorial exists, and a click without one does nothing.
    Button* skip = UiBuild::BigButton(d, canvas, "SkipTutorialButton", "SKIP TUTORIAL", {0, 0},
                                      {0.55f, 0.55f, 0.6f, 1}, [] {
                                          if (TutorialScript* t = TutorialScript::Instance()) t->SkipTutorial();
                                      },
                                      {300, 64});
    if (Text* caption = skip->gameObject().GetComponentInChildren<Text>()) caption->fontSize = 32;
    auto* skipRect = skip->gameObject().GetComponent<RectTransform>();
    skipRect->AnchorAt({0.5f, 1});
    // Hangs from the same top centre as the to-do panel but 152 lower. The panel is 140 tall, so
    // the two don't overlap; a taller panel needs this moved too.
    skipRect->anchoredPosition = {0, -182};
    screen->SkipButton = &skip->gameObject();
    skip->gameObject().SetActive(false);

    RectTransform* panels = UiBuild::Panel(d, canvas, "TutorialPanels");
    // Last made, drawn on top: the first page is made last.
    HelpPage(d, &panels->transform(), "PLAY TOGETHER", "Host from the main menu and give your friends the 6-letter code.",
             "Press SAVE AND EXIT in the pause menu to keep your plot and money.", true);
    // The player reads the pages in the reverse of this order: WELL DONE!, EVENTS, PLAY TOGETHER.
    // The flag for the last page therefore belongs to the first call, and a page added at the end
    // of these calls would be read first.
    HelpPage(d, &panels->transform(), "EVENTS", "Every 15 minutes an event starts: a fruit sells for more, or the sea rises.",
             "The event sign by the spawn shows what comes next.", false);
    HelpPage(d, &panels->transform(), "WELL DONE!", "Buy seeds at the store and plant them in pots on your plot.",
             "Fruit grows while the game is closed. Sell it to build more.", false);
    screen->TutorialPanels = &panels->gameObject();
    // Only the parent is switched off. The pages inside stay active, so switching the parent on
    // shows the whole stack with its first page on top.
    panels->gameObject().SetActive(false);

    // Made after the help pages on the same canvas, so the interact and screenshot caps are drawn
    // over them when shown.
    BuildKeyHints(d, root, player);
}

} // namespace bramble
