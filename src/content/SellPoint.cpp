#include "content/SellPoint.h"
#include "content/ContentKit.h"
#include "content/IslandScene.h"
#include "economy/SellPopupScript.h"
#include "economy/SellProximityScript.h"
#include "economy/SellScript.h"
#include "engine/core/Device.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshBuilder.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuild.h"

namespace bramble {

namespace {

constexpr Color kPanelColor{0.1f, 0.12f, 0.16f, 0.88f};
constexpr Color kButtonColor{0.35f, 0.8f, 0.35f, 1.0f};

void SellPanel(GameObject& root) {
    Device& d = root.device();
    root.AddComponent<RectTransform>()->sizeDelta = {340, 200};
    auto* back = root.AddComponent<Image>();
    back->color = kPanelColor;
    auto* popup = root.AddComponent<SellPopupScript>();
    popup->Background = back;
    popup->ItemValue = UiBuild::Label(d, &root.transform(), "ItemValue", "", {0, 58}, {320, 50}, 40,
                                      Color::White(), UiFontStyle::Regular);
    popup->ItemRarity = UiBuild::Label(d, &root.transform(), "ItemRarity", "", {0, 16}, {320, 36}, 28,
                                       Color::White(), UiFontStyle::Regular);
    auto* gold = UiBuild::Rect(d, &root.transform(), "GoldenText", {0, 96}, {200, 34});
    UiBuild::Label(d, &gold->transform(), "Label", "GOLDEN", {0, 0}, {200, 34}, 26, {1.0f, 0.84f, 0.2f, 1},
                   UiFontStyle::Regular);
    gold->SetActive(false);
    popup->goldentext = gold;
    auto* buttonRect = UiBuild::Rect(d, &root.transform(), "Button", {0, -64}, {300, 56});
    buttonRect->AddComponent<Image>()->color = kButtonColor;
    auto* button = buttonRect->AddComponent<Button>();
    UiBuild::Label(d, &buttonRect->transform(), "Label", "Sell", {0, 0}, {300, 56}, 30,
                   {0.05f, 0.15f, 0.05f, 1}, UiFontStyle::Regular);
    Ref<SellPopupScript> self = popup;
    button->onClick.AddListener([self] {
        if (self) self->SellItem();
    });
}

// A market stall with a walk-in volume in front of its counter.
void SellPointStall(GameObject& root) {
    Device& d = root.device();
    root.AddComponent<SellScript>();
    auto* volume = root.AddComponent<BoxCollider>();
    volume->SetCenter({0, 1, 0});
    volume->SetSize({4, 2, 4});
    volume->SetIsTrigger(true);
    auto* prompt = root.AddComponent<SellProximityScript>();
    prompt->uiPanelPrefab = "SellPanel";
    prompt->TextColors = {Color{0.55f, 1.0f, 0.55f, 1}, Color{1.0f, 0.84f, 0.2f, 1}};
    auto wood = ContentKit::MaterialNamed(d, "Wood");
    ContentKit::AddVisual(d, &root.transform(), "Counter", MeshBuilder::Box({2.4f, 1.0f, 0.8f}), wood,
                          {0, 0.5f, 1.6f});
    ContentKit::AddVisual(d, &root.transform(), "Awning", MeshBuilder::Box({2.8f, 0.1f, 1.4f}),
                          ContentKit::Tint(d, "Stone", {0.85f, 0.25f, 0.2f, 1}), {0, 2.4f, 1.6f});
}

} // namespace

void RegisterSellPoint(Device& device) {
    device.Content().RegisterTemplate("SellPanel", SellPanel);
    device.Content().RegisterTemplate("SellPoint", SellPointStall);
}

void PlaceSellPoint(Device& device) {
    if (GameObject* stall = device.Instantiate("SellPoint", IslandPlaces::kSellPoint, Quaternion::Identity()))
        stall->SetName("SellPoint");
}

} // namespace bramble
