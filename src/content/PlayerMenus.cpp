#include "content/PlayerMenus.h"
#include "content/ChatContent.h"
#include "content/ScreenPalette.h"
#include "content/SettingsPage.h"
#include "engine/core/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "player/DailyShopScreen.h"
#include "player/DesktopKeys.h"
#include "player/JoinCodeScreen.h"
#include "player/MenuScreen.h"
#include "player/PlayerHandler.h"
#include "presentation/SettingsHandler.h"

namespace bramble {

using namespace UiBuild;
using namespace ScreenPalette;

namespace {

using Action = void (PlayerHandler::*)();

// A button press calls the player's action while the player exists.
std::function<void()> Bind(PlayerHandler& player, Action action) {
    Ref<PlayerHandler> self(&player);
    return [self, action] {
        if (PlayerHandler* p = self.Get()) (p->*action)();
    };
}

void OnClick(GameObject* button, std::function<void()> f) {
    if (!button) return;
    auto* b = button->GetComponent<Button>();
    if (!b) b = button->AddComponent<Button>();
    b->onClick.AddListener(std::move(f));
}

// A text that copies the code when clicked: the code in large type and a hint under it.
struct CodeBlock {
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
    out.code = Label(d, &face->transform(), "Code", "", {0, 0}, {540, 70}, 64, kGold);
    out.hint = Label(d, &face->transform(), "ClickToCopyText", JoinCodeScreen::kClickToCopy, {0, -58},
                     {540, 40}, 28, kHint);
    out.hint->fontStyle = UiFontStyle::Regular;
    OnClick(out.root, std::move(copy));
    return out;
}

GameObject* BuildPauseMenu(Device& d, Transform* canvas, PlayerHandler& player, JoinCodeScreen& code) {
    Image* panel = Box(d, canvas, "PauseMenu", {0, 40}, {760, 780}, kPanel);
    Transform* p = &panel->transform();
    Label(d, p, "Title", "PAUSED", {0, 360}, {700, 90}, 72, Color::White());
    CodeBlock block = BuildCodeBlock(d, p, "PauseMenuCodeDisplay", {0, 200}, Bind(player, &PlayerHandler::CopyCode2));
    code.PauseMenuCodeDisplay = block.root;
    code.MultiplayerCodeDisplay2 = block.code;
    code.ClickToCopyText2 = block.hint;
    block.root->SetActive(false);
    BigButton(d, p, "ResumeButton", "RESUME", {0, 20}, kGreen, Bind(player, &PlayerHandler::Unpause));
    BigButton(d, p, "SettingsButton", "SETTINGS", {0, -120}, kBlue, [] {}); // the settings page binds it
    BigButton(d, p, "SaveAndExitButton", "SAVE AND EXIT", {0, -260}, kRed, Bind(player, &PlayerHandler::SaveAndExit));
    panel->gameObject().SetActive(false);
    return &panel->gameObject();
}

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

GameObject* BuildZonesMenu(Device& d, Transform* canvas, PlayerHandler& player) {
    Image* panel = Box(d, canvas, "ZonesMenu", {0, 0}, {900, 640}, kPanel);
    Transform* p = &panel->transform();
    Label(d, p, "Title", "ZONES", {0, 250}, {860, 80}, 64, Color::White());
    Text* body = Label(d, p, "Body", "Gates open once you discover them.\nTake a car, a boat or the submarine "
                                     "to reach the island's other zones.",
                       {0, 40}, {820, 260}, 34, kHint);
    body->fontStyle = UiFontStyle::Regular;
    BigButton(d, p, "CloseButton", "CLOSE", {0, -230}, kRed, Bind(player, &PlayerHandler::CloseZonesMenu),
              {360, 100});
    panel->gameObject().SetActive(false);
    return &panel->gameObject();
}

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
    rt->AnchorAt({1, 1});
    rt->anchoredPosition = {-130, -210};
    Image* badge = Box(d, &open->transform(), "DailyShopNotification", {80, 40}, {34, 34}, kRed);
    badge->raycastTarget = false;
    badge->gameObject().SetActive(false);
    shop.DailyShopNotification = &badge->gameObject();
}

} // namespace

void BuildPlayerMenus(GameObject& root, PlayerHandler& player, const ChatPanel* chat) {
    Device& d = root.device();
    if (!player.CameraCanvasGameobject) return;
    Transform* canvas = &player.CameraCanvasGameobject->transform();
    auto* code = root.GetComponent<JoinCodeScreen>();
    auto* menus = root.GetComponent<MenuScreen>();
    auto* shop = root.GetComponent<DailyShopScreen>();
    if (!code || !menus || !shop) return;

    if (shop) BuildDailyShop(d, canvas, player, *shop);
    menus->ZonesMenu = BuildZonesMenu(d, canvas, player);
    menus->PauseMenu = BuildPauseMenu(d, canvas, player, *code);
    code->MultiplayerCodePopup = BuildCodePopup(d, canvas, player, *code);
    OnClick(player.SettingsButton.Get(), Bind(player, &PlayerHandler::Pause));
    SettingsHandler* settings = BuildSettingsPage(root, player, canvas, menus->PauseMenu.Get());
    Ref<SettingsHandler> page(settings);
    OnClick(&menus->PauseMenu->transform().Find("SettingsButton")->gameObject(), [page] {
        if (SettingsHandler* s = page.Get()) s->OpenSettings();
    });
    if (auto* keys = root.GetComponent<DesktopKeys>()) keys->settings = settings;

    if (!chat) return;
    BindChatScreen(root, *chat, true);
    OnClick(chat->chatButton, Bind(player, &PlayerHandler::OpenChat));
    OnClick(chat->closeButton, Bind(player, &PlayerHandler::CloseChat));
}

} // namespace bramble
