/*
 * Builds the player's menu panels in code on the canvas the player already owns, and hands the
 * pieces to the screen components on the root that show, hide and fill them. BuildPlayerMenus is
 * the way in: it calls the local builders one after another, each of which makes its panel hidden.
 * Button presses travel back to PlayerHandler through weak handles. Some pause menu buttons start
 * with an empty action and are bound by name once the panel they open exists, so the pause menu
 * has to be built first.
 */
#include "content/PlayerMenus.h"
#include "content/ChatContent.h"
#include "content/IslandScene.h"
#include "content/ScreenPalette.h"
#include "content/SettingsPage.h"
#include "engine/core/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "events/UpcomingEventsPanel.h"
#include "player/DailyShopScreen.h"
#include "player/DesktopKeys.h"
#include "player/JoinCodeScreen.h"
#include "player/MenuScreen.h"
#include "player/PlayerHandler.h"
#include "presentation/SettingsHandler.h"
#include <cmath>

namespace bramble {

using namespace UiBuild;
using namespace ScreenPalette;

namespace {

using Action = void (PlayerHandler::*)();

// A button press calls the player's action while the player exists.
std::function<void()> Bind(PlayerHandler& player, Action action) {
    // The closure keeps a Ref and looks it up at each press, so a press that comes after the
    // player is gone does nothing instead of using a dangling pointer.
    Ref<PlayerHandler> self(&player);
    return [self, action] {
        if (PlayerHandler* p = self.Get()) (p->*action)();
    };
}

// Makes an object clickable, adding a Button when it has none. That lets a plain image such as the
// code block take clicks. A null object is skipped, so callers may pass an optional button
// unchecked.
void OnClick(GameObject* button, std::function<void()> f) {
    if (!button) return;
    auto* b = button->GetComponent<Button>();
    if (!b) b = button->AddComponent<Button>();
    b->onClick.AddListener(std::move(f));
}

// A text that copies the code when clicked: the code in large type and a hint under it.
struct CodeBlock {
    // The root is both the click area and the object to hide; the two texts are handed to
    // JoinCodeScreen.
    GameObject* root = nullptr;
    Text* code = nullptr;
    Text* hint = nullptr;
};

CodeBlock BuildCodeBlock(Device& d, Transform* parent, const char* name, Vector2 position,
                         std::function<void()> copy) {
    CodeBlock out;
    Image* face = Box(d, parent, name, position, {560, 170}, {1, 1, 1, 0.1f});
    out.root = &face->gameObject();
    Label(d, &face->transform(), "Caption", "JOIN CODE", {0, 55}, {540, 40}, 30, kHint);
    // Starts empty. The code is written later through the pointer the caller stores in
    // JoinCodeScreen.
    out.code = Label(d, &face->transform(), "Code", "", {0, 0}, {540, 70}, 64, kGold);
    // The starting hint comes from JoinCodeScreen's own constant, so the wording is kept in one
    // place.
    out.hint = Label(d, &face->transform(), "ClickToCopyText", JoinCodeScreen::kClickToCopy, {0, -58},
                     {540, 40}, 28, kHint);
    out.hint->fontStyle = UiFontStyle::Regular;
    OnClick(out.root, std::move(copy));
    return out;
}

// Fills JoinCodeScreen's second set of fields, the ones ending in 2, while BuildCodePopup fills
// the first. Each display has its own copy action too: CopyCode2 here, CopyCode there.
GameObject* BuildPauseMenu(Device& d, Transform* canvas, PlayerHandler& player, JoinCodeScreen& code) {
    Image* panel = Box(d, canvas, "PauseMenu", {0, 20}, {760, 900}, kPanel);
    Transform* p = &panel->transform();
    Label(d, p, "Title", "PAUSED", {0, 385}, {700, 90}, 72, Color::White());
    CodeBlock block =
        BuildCodeBlock(d, p, "PauseMenuCodeDisplay", {0, 225}, Bind(player, &PlayerHandler::CopyCode2));
    code.PauseMenuCodeDisplay = block.root;
    code.MultiplayerCodeDisplay2 = block.code;
    code.ClickToCopyText2 = block.hint;
    // Hidden separately from the panel, so opening the pause menu does not by itself show an empty
    // code. PauseMenuCodeDisplay has to be switched on as well.
    block.root->SetActive(false);
    BigButton(d, p, "ResumeButton", "RESUME", {0, 60}, kGreen, Bind(player, &PlayerHandler::Unpause));
    // BuildPlayerMenus finds the zones, events and settings buttons by these exact names and uses
    // the result directly, so a rename must be made in both places.
    BigButton(d, p, "ZonesButton", "ZONES", {-135, -70}, kGold, [] {},
              {250, 100}); // bound with the zones menu
    BigButton(d, p, "EventsButton", "EVENTS", {135, -70}, kGold, [] {},
              {250, 100});                                                  // bound with the events panel
    BigButton(d, p, "SettingsButton", "SETTINGS", {0, -200}, kBlue, [] {}); // the settings page binds it
    BigButton(d, p, "SaveAndExitButton", "SAVE AND EXIT", {0, -330}, kRed,
              Bind(player, &PlayerHandler::SaveAndExit));
    panel->gameObject().SetActive(false);
    return &panel->gameObject();
}

// The popup is shown and hidden as a whole, so the root of its code block is not kept, unlike the
// one in the pause menu.
GameObject* BuildCodePopup(Device& d, Transform* canvas, PlayerHandler& player, JoinCodeScreen& code) {
    Image* panel = Box(d, canvas, "MultiplayerCodePopup", {0, 120}, {720, 470}, kPanel);
    Transform* p = &panel->transform();
    Label(d, p, "Title", "YOU ARE HOSTING", {0, 175}, {680, 70}, 52, Color::White());
    Text* tell = Label(d, p, "Tell", "Friends join with this code", {0, 120}, {680, 44}, 30, kHint);
    tell->fontStyle = UiFontStyle::Regular;
    CodeBlock block = BuildCodeBlock(d, p, "CodeDisplay", {0, -10}, Bind(player, &PlayerHandler::CopyCode));
    code.MultiplayerCodeDisplay = block.code;
    code.ClickToCopyText = block.hint;
    BigButton(d, p, "CloseButton", "OK", {0, -170}, kGreen, Bind(player, &PlayerHandler::CloseCodePopup),
              {300, 90});
    panel->gameObject().SetActive(false);
    return &panel->gameObject();
}

// The island's zones, as the zones menu lists them.
struct Zone {
    // The name is the row's caption and also the name of its object; the place is used only to
    // work out the bearing.
    const char* name;
    Vector3 place;
    const char* about;
};
// The rows appear in this order. The home plot is a literal position, so it does not follow a
// change to IslandPlaces as the others do.
const Zone kZones[] = {
    {"HOME PLOT", {18, 0, 0}, "Grow fruit, store it and build"},
    {"SELL POINT", IslandPlaces::kSellPoint, "Sell what you carry"},
    {"STORE", IslandPlaces::kStore, "Seeds, structures and vehicles"},
    {"WILD PLANTS", IslandPlaces::kWildPlants, "Fruit free for the picking"},
    {"STONE TERRACE", IslandPlaces::kTerraceCenter, "A view over the meadow"},
    {"LAUNCH PADS", IslandPlaces::kLaunchPad, "Jump high, or higher still"},
};

// "North-east, 24 m": where a place lies from the spawn point (north is +z, east +x).
std::string Bearing(Vector3 from, Vector3 to) {
    // Height is ignored: both the direction and the distance are measured on the ground plane.
    const float dx = to.x - from.x, dz = to.z - from.z;
    static const char* kNames[] = {"North", "North-east", "East", "South-east",
                                   "South", "South-west", "West", "North-west"};
    // With dx first, atan2 gives 0 for +z and grows towards +x, which is a compass angle. The
    // factor turns radians into degrees.
    float degrees = std::atan2(dx, dz) * 57.29578f;
    if (degrees < 0) degrees += 360;
    // Each name covers 45 degrees centred on its direction. An offset of (10, 22) gives 24.4
    // degrees, sector 1, "North-east, 24 m". An angle of 350 rounds to 8, and the remainder brings
    // it back to 0, North.
    const int sector = int(std::lround(degrees / 45.0f)) % 8;
    return std::string(kNames[sector]) + ", " + std::to_string(int(std::lround(std::hypot(dx, dz)))) + " m";
}

// The bearings are worked out once, while the menu is built, and from the spawn point, so they do
// not change as the player walks.
GameObject* BuildZonesMenu(Device& d, Transform* canvas, PlayerHandler& player) {
    Image* panel = Box(d, canvas, "ZonesMenu", {0, 0}, {1000, 860}, kPanel);
    Transform* p = &panel->transform();
    Label(d, p, "Title", "ZONES", {0, 370}, {960, 80}, 64, Color::White());
    Text* hint = Label(d, p, "Hint", "As seen from the spawn point",
                       {0, 305}, {940, 44}, 28, kHint);
    hint->fontStyle = UiFontStyle::Regular;
    RectTransform* list = Rect(d, p, "ZoneList", {0, 10}, {920, 540});
    for (size_t i = 0; i < std::size(kZones); ++i) {
        const Zone& z = kZones[i];
        // Rows 88 high step down by 95, leaving a gap of 7. Six rows run from 237 to -238; a
        // seventh would sit at -333 and run into the close button.
        const float y = 237 - 95.0f * float(i);
        Image* row = Box(d, &list->transform(), z.name, {0, y}, {920, 88}, {1, 1, 1, 0.08f});
        row->raycastTarget = false;
        Text* name = Label(d, &row->transform(), "Name", z.name, {-250, 18}, {400, 44}, 36, kGold);
        name->alignment = TextAlignment::MiddleLeft;
        Text* about = Label(d, &row->transform(), "About", z.about, {-190, -22}, {520, 36}, 28, kHint);
        about->alignment = TextAlignment::MiddleLeft;
        about->fontStyle = UiFontStyle::Regular;
        Text* where = Label(d, &row->transform(), "Where", Bearing(IslandPlaces::kSpawn, z.place), {280, 0},
                            {340, 44}, 30, Color::White());
        where->alignment = TextAlignment::MiddleRight;
        where->fontStyle = UiFontStyle::Regular;
    }
    BigButton(d, p, "CloseButton", "CLOSE", {0, -340}, kRed, Bind(player, &PlayerHandler::CloseZonesMenu),
              {360, 100});
    panel->gameObject().SetActive(false);
    return &panel->gameObject();
}

// Makes two separate things: the hidden panel, and the button that opens it. The button hangs on
// the canvas, so it stays visible while the panel is closed.
void BuildDailyShop(Device& d, Transform* canvas, PlayerHandler& player, DailyShopScreen& shop) {
    Image* panel = Box(d, canvas, "DailyShop", {0, 0}, {1000, 700}, kPanel);
    Transform* p = &panel->transform();
    Label(d, p, "Title", "DAILY SHOP", {0, 280}, {960, 80}, 64, Color::White());
    Text* body = Label(d, p, "Body", "New offers every day (UTC).", {0, 60}, {920, 200}, 34, kHint);
    body->fontStyle = UiFontStyle::Regular;
    BigButton(d, p, "CloseButton", "CLOSE", {0, -260}, kRed, Bind(player, &PlayerHandler::CloseDailyShop),
              {360, 100});
    panel->gameObject().SetActive(false);
    shop.DailyShop = &panel->gameObject();

    Button* open = BigButton(d, canvas, "DailyShopButton", "SHOP", {0, 0}, kGold,
                             Bind(player, &PlayerHandler::OpenDailyShop), {170, 90});
    auto* rt = open->gameObject().GetComponent<RectTransform>();
    // Moves the button from the middle to the top right corner. The offset on the next line is
    // counted from this anchor, so negative values lead into the screen.
    rt->AnchorAt({1, 1});
    rt->anchoredPosition = {-130, -255}; // below the build toolbar
    Image* badge = Box(d, &open->transform(), "DailyShopNotification", {80, 40}, {34, 34}, kRed);
    // The badge overlaps the button's corner, so it lets presses through to the button.
    badge->raycastTarget = false;
    badge->gameObject().SetActive(false);
    shop.DailyShopNotification = &badge->gameObject();
}

} // namespace

// Needs the canvas and all three screen components in place beforehand. If one is missing it
// returns without building or binding anything, chat included.
void BuildPlayerMenus(GameObject& root, PlayerHandler& player, const ChatPanel* chat) {
    Device& d = root.device();
    if (!player.CameraCanvasGameobject) return;
    Transform* canvas = &player.CameraCanvasGameobject->transform();
    auto* code = root.GetComponent<JoinCodeScreen>();
    auto* menus = root.GetComponent<MenuScreen>();
    auto* shop = root.GetComponent<DailyShopScreen>();
    if (!code || !menus || !shop) return;

    if (shop) BuildDailyShop(d, canvas, player, *shop);
    menus->PauseMenu = BuildPauseMenu(d, canvas, player, *code);
    menus->ZonesMenu = BuildZonesMenu(d, canvas, player);
    // From the pause menu to the zones and the upcoming events: the pause menu closes first.
    Ref<PlayerHandler> self(&player);
    // The handlers run long after this function has returned, so they hold handles by value and
    // check them at each click.
    Ref<GameObject> zones = menus->ZonesMenu;
    OnClick(&menus->PauseMenu->transform().Find("ZonesButton")->gameObject(), [self, zones] {
        if (PlayerHandler* p = self.Get()) p->Unpause();
        if (GameObject* z = zones.Get()) z->SetActive(true);
    });
    // The events panel is looked up at the click, so it need not exist yet. Without one, the press
    // just unpauses.
    OnClick(&menus->PauseMenu->transform().Find("EventsButton")->gameObject(), [self] {
        if (PlayerHandler* p = self.Get()) p->Unpause();
        if (UpcomingEventsPanel* events = UpcomingEventsPanel::Instance()) events->Open();
    });
    code->MultiplayerCodePopup = BuildCodePopup(d, canvas, player, *code);
    // The on-screen settings button opens the pause menu; the settings page is reached from there.
    OnClick(player.SettingsButton.Get(), Bind(player, &PlayerHandler::Pause));
    // Takes the finished pause menu, so it must come after BuildPauseMenu.
    SettingsHandler* settings = BuildSettingsPage(root, player, canvas, menus->PauseMenu.Get());
    Ref<SettingsHandler> page(settings);
    OnClick(&menus->PauseMenu->transform().Find("SettingsButton")->gameObject(), [page] {
        if (SettingsHandler* s = page.Get()) s->OpenSettings();
    });
    if (auto* keys = root.GetComponent<DesktopKeys>()) keys->settings = settings;

    // A player without chat passes null and is complete at this point.
    if (!chat) return;
    BindChatScreen(root, *chat, true);
    OnClick(chat->chatButton, Bind(player, &PlayerHandler::OpenChat));
    OnClick(chat->closeButton, Bind(player, &PlayerHandler::CloseChat));
}

} // namespace bramble
