/*
 * Builds the daily quest panel on a player's canvas and creates the scene objects that run the
 * daily quest and the daily shop. BuildDailyWidgets finds the canvas and the quest screen
 * component, and BuildQuestWidgets creates the widgets and stores those that change in the
 * screen's fields. The widgets hold no link to the quest system; the claim button looks it up when
 * it is clicked. PlaceDailySystems is separate, since it serves the scene and not a player.
 */
#include "content/DailyContent.h"
#include "economy/DailyQuestScreen.h"
#include "economy/DailyQuestSystem.h"
#include "economy/DailyShopHandler.h"
#include "player/DailyShopScreen.h"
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

// Uses one point as both anchor and pivot, so the offset runs between matching corners: with {0,
// 1} it goes from the parent's top left corner to the rectangle's own top left corner.
RectTransform* Corner(Device& d, Transform* parent, const char* name, Vector2 anchor, Vector2 position,
                      Vector2 size) {
    RectTransform* rt = UiBuild::Rect(d, parent, name, position, size);
    rt->AnchorAt(anchor);
    rt->pivot = anchor;
    return rt;
}

// Returns the image so that a caller can adjust it further, for example to stop it from catching
// the pointer.
Image* Panel(GameObject& on, Color color) {
    auto* image = on.AddComponent<Image>();
    image->sprite = PanelSprite::Rounded();
    image->color = color;
    return image;
}

// Top left under the money: the day's sales, the time left, the streak and the claim button.
void BuildQuestWidgets(Device& d, Transform* canvas, DailyQuestScreen& screen) {
    RectTransform* panel = Corner(d, canvas, "DailyQuest", {0, 1}, {40, -150}, {420, 270});
    // The backdrop is decoration, so it lets clicks pass to what lies behind it.
    Panel(panel->gameObject(), kPanel)->raycastTarget = false;
    Transform* p = &panel->transform();
    // Positions inside the panel count from its centre. The title spans x from -200 to 80 and the
    // progress text from 80 to 200, so the two meet without overlapping inside the half width of
    // 210.
    UiBuild::Label(d, p, "Title", "Sell 5 items", {-60, 105}, {280, 44}, 32, kGold, UiFontStyle::Regular);
    screen.ProgressText = UiBuild::Label(d, p, "ProgressText", "0/5", {140, 105}, {120, 44}, 32,
                                         Color::White(), UiFontStyle::Regular);

    RectTransform* bar = UiBuild::Rect(d, p, "ProgressBar", {0, 58}, {380, 26});
    Panel(bar->gameObject(), {0, 0, 0, 0.45f})->raycastTarget = false;
    // As large as its track. The horizontal fill method shows a share of it, and an amount of 0
    // starts the bar empty.
    RectTransform* fill = UiBuild::Rect(d, &bar->transform(), "Fill", {0, 0}, {380, 26});
    auto* fillImage = fill->gameObject().AddComponent<Image>();
    fillImage->color = {0.45f, 0.9f, 0.35f, 1};
    fillImage->fillMethod = ImageFillMethod::Horizontal;
    fillImage->fillAmount = 0;
    fillImage->raycastTarget = false;
    screen.CountdownImage = fillImage;

    screen.TimerText = UiBuild::Label(d, p, "TimerText", "", {0, 14}, {400, 40}, 28, {0.85f, 0.9f, 0.85f, 1},
                                      UiFontStyle::Regular);
    UiBuild::Label(d, p, "StreakLabel", "Streak", {-120, -32}, {150, 40}, 28, Color::White(),
                   UiFontStyle::Regular);
    screen.StreakText =
        UiBuild::Label(d, p, "StreakText", "0", {-40, -32}, {60, 40}, 30, kGold, UiFontStyle::Regular);
    screen.IncreaseNotifyText = UiBuild::Label(d, p, "IncreaseNotifyText", "+2 every day", {100, -32},
                                               {200, 40}, 28, {0.7f, 0.95f, 0.6f, 1}, UiFontStyle::Regular);

    RectTransform* claim = UiBuild::Rect(d, p, "ClaimBox", {0, -90}, {300, 64});
    Panel(claim->gameObject(), {0.95f, 0.65f, 0.15f, 1});
    auto* button = claim->gameObject().AddComponent<Button>();
    // The quest system is fetched at the moment of the click, so the button can be built before
    // the system exists, and a click without one does nothing.
    button->onClick.AddListener([] {
        if (DailyQuestSystem* quest = DailyQuestSystem::Instance()) quest->ClaimReward();
    });
    UiBuild::Label(d, &claim->transform(), "Caption", "CLAIM", {-40, 0}, {160, 60}, 32, Color::White(),
                   UiFontStyle::Regular);
    screen.RewardText = UiBuild::Label(d, &claim->transform(), "RewardText", "5", {80, 0}, {120, 60}, 32,
                                       Color::White(), UiFontStyle::Regular);
    screen.ClaimBox = &claim->gameObject();

    // Covers the claim button until the day's five sales are made.
    RectTransform* lock = UiBuild::Rect(d, p, "RewardLock", {0, -90}, {310, 70});
    Panel(lock->gameObject(), {0.2f, 0.2f, 0.22f, 1}); // opaque: the claim caption must not show through
    UiBuild::Label(d, &lock->transform(), "Caption", "LOCKED", {0, 0}, {300, 60}, 30, {0.8f, 0.8f, 0.8f, 1},
                   UiFontStyle::Regular);
    screen.RewardLock = &lock->gameObject();
}

} // namespace

// Does nothing when the player has no canvas object or when the root carries no DailyQuestScreen,
// so the component has to be added before this call.
void BuildDailyWidgets(Device& d, GameObject& root, PlayerHandler& player) {
    if (!player.CameraCanvasGameobject) return;
    Transform* canvas = &player.CameraCanvasGameobject->transform();
    if (auto* quest = root.GetComponent<DailyQuestScreen>()) BuildQuestWidgets(d, canvas, *quest);
}

void PlaceDailySystems(Device& d) {
    d.CreateObject("DailyQuestSystem")->AddComponent<DailyQuestSystem>();
    auto* shop = d.CreateObject("DailyShopHandler")->AddComponent<DailyShopHandler>();
    // The address is read here and assigned right after the component is added, so the handler
    // does not have to load it on its own.
    shop->timeServiceAddress = DailyShopHandler::LoadTimeServiceAddress(d.GetLog());
}

} // namespace bramble
