#include "content/DailyContent.h"
#include "economy/DailyQuestScreen.h"
#include "economy/DailyQuestSystem.h"
#include "economy/DailyShopHandler.h"
#include "economy/DailyShopScreen.h"
#include "engine/core/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelSprite.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuild.h"
#include "player/PlayerHandler.h"

namespace bramble {

namespace {

constexpr Color kPanel{0.08f, 0.12f, 0.08f, 0.55f};
constexpr Color kGold{1.0f, 0.84f, 0.3f, 1};

RectTransform* Corner(Device& d, Transform* parent, const char* name, Vector2 anchor, Vector2 position,
                      Vector2 size) {
    RectTransform* rt = UiBuild::Box(d, parent, name, position, size);
    rt->AnchorAt(anchor);
    rt->pivot = anchor;
    return rt;
}

Image* Panel(GameObject& on, Color color) {
    auto* image = on.AddComponent<Image>();
    image->sprite = PanelSprite::Rounded();
    image->color = color;
    return image;
}

// Top left under the money: the day's sales, the time left, the streak and the claim button.
void BuildQuestWidgets(Device& d, Transform* canvas, DailyQuestScreen& screen) {
    RectTransform* panel = Corner(d, canvas, "DailyQuest", {0, 1}, {40, -150}, {420, 270});
    Panel(panel->gameObject(), kPanel)->raycastTarget = false;
    Transform* p = &panel->transform();
    UiBuild::Label(d, p, "Title", {-60, 105}, {280, 44}, "Sell 5 items", 32, kGold);
    screen.ProgressText = UiBuild::Label(d, p, "ProgressText", {140, 105}, {120, 44}, "0/5", 32);

    RectTransform* bar = UiBuild::Box(d, p, "ProgressBar", {0, 58}, {380, 26});
    Panel(bar->gameObject(), {0, 0, 0, 0.45f})->raycastTarget = false;
    RectTransform* fill = UiBuild::Box(d, &bar->transform(), "Fill", {0, 0}, {380, 26});
    auto* fillImage = fill->gameObject().AddComponent<Image>();
    fillImage->color = {0.45f, 0.9f, 0.35f, 1};
    fillImage->fillMethod = ImageFillMethod::Horizontal;
    fillImage->fillAmount = 0;
    fillImage->raycastTarget = false;
    screen.CountdownImage = fillImage;

    screen.TimerText = UiBuild::Label(d, p, "TimerText", {0, 14}, {400, 40}, "", 28, {0.85f, 0.9f, 0.85f, 1});
    UiBuild::Label(d, p, "StreakLabel", {-120, -32}, {150, 40}, "Streak", 28);
    screen.StreakText = UiBuild::Label(d, p, "StreakText", {-40, -32}, {60, 40}, "0", 30, kGold);
    screen.IncreaseNotifyText =
        UiBuild::Label(d, p, "IncreaseNotifyText", {100, -32}, {200, 40}, "+2 every day", 28, {0.7f, 0.95f, 0.6f, 1});

    RectTransform* claim = UiBuild::Box(d, p, "ClaimBox", {0, -90}, {300, 64});
    Panel(claim->gameObject(), {0.95f, 0.65f, 0.15f, 1});
    auto* button = claim->gameObject().AddComponent<Button>();
    button->onClick.AddListener([] {
        if (DailyQuestSystem* quest = DailyQuestSystem::Instance()) quest->ClaimReward();
    });
    UiBuild::Label(d, &claim->transform(), "Caption", {-40, 0}, {160, 60}, "CLAIM", 32);
    screen.RewardText = UiBuild::Label(d, &claim->transform(), "RewardText", {80, 0}, {120, 60}, "5", 32);
    screen.ClaimBox = &claim->gameObject();

    // Covers the claim button until the day's five sales are made.
    RectTransform* lock = UiBuild::Box(d, p, "RewardLock", {0, -90}, {310, 70});
    Panel(lock->gameObject(), {0.2f, 0.2f, 0.22f, 0.92f});
    UiBuild::Label(d, &lock->transform(), "Caption", {0, 0}, {300, 60}, "LOCKED", 30, {0.8f, 0.8f, 0.8f, 1});
    screen.RewardLock = &lock->gameObject();
}

// Top right under the settings: the shop button with its new-today badge, and the shop panel.
void BuildShopWidgets(Device& d, Transform* canvas, DailyShopScreen& screen) {
    RectTransform* open = Corner(d, canvas, "DailyShopButton", {1, 1}, {-40, -150}, {240, 96});
    Panel(open->gameObject(), {0.62f, 0.32f, 0.82f, 1});
    UiBuild::Label(d, &open->transform(), "Label", {0, 0}, {240, 96}, "Shop", 36);
    RectTransform* badge = UiBuild::Box(d, &open->transform(), "DailyShopNotification", {110, 40}, {44, 44});
    Panel(badge->gameObject(), {0.9f, 0.15f, 0.15f, 1})->raycastTarget = false;
    UiBuild::Label(d, &badge->transform(), "Mark", {0, 0}, {44, 44}, "!", 30);
    badge->gameObject().SetActive(false);
    screen.DailyShopNotification = &badge->gameObject();

    RectTransform* shop = UiBuild::Box(d, canvas, "DailyShop", {0, 0}, {900, 600});
    Panel(shop->gameObject(), {0.12f, 0.1f, 0.18f, 0.95f});
    UiBuild::Label(d, &shop->transform(), "Title", {0, 240}, {800, 80}, "Daily Shop", 56, kGold);
    UiBuild::Label(d, &shop->transform(), "Offers", {0, 40}, {800, 200}, "New offers every day at midnight (UTC).",
                   34);
    RectTransform* close = UiBuild::Box(d, &shop->transform(), "Close", {0, -220}, {260, 80});
    Panel(close->gameObject(), {0.22f, 0.47f, 0.86f, 1});
    UiBuild::Label(d, &close->transform(), "Label", {0, 0}, {260, 80}, "Close", 36);
    GameObject* shopObject = &shop->gameObject();
    Ref<GameObject> shopRef = shopObject;
    close->gameObject().AddComponent<Button>()->onClick.AddListener([shopRef] {
        if (shopRef) shopRef->SetActive(false);
    });
    open->gameObject().AddComponent<Button>()->onClick.AddListener([shopRef] {
        if (shopRef) shopRef->SetActive(true);
        if (DailyShopHandler* handler = DailyShopHandler::Instance()) handler->OnPlayerCheckShop();
    });
    shopObject->SetActive(false);
    screen.DailyShop = shopObject;
}

} // namespace

void BuildDailyWidgets(Device& d, GameObject& root, PlayerHandler& player) {
    if (!player.CameraCanvasGameobject) return;
    Transform* canvas = &player.CameraCanvasGameobject->transform();
    if (auto* quest = root.GetComponent<DailyQuestScreen>()) BuildQuestWidgets(d, canvas, *quest);
    if (auto* shop = root.GetComponent<DailyShopScreen>()) BuildShopWidgets(d, canvas, *shop);
}

void PlaceDailySystems(Device& d) {
    d.CreateObject("DailyQuestSystem")->AddComponent<DailyQuestSystem>();
    auto* shop = d.CreateObject("DailyShopHandler")->AddComponent<DailyShopHandler>();
    shop->timeServiceAddress = DailyShopHandler::LoadTimeServiceAddress(d.GetLog());
}

} // namespace bramble
