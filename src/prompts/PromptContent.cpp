/*
 * Builds the prompts' panels and the trigger volumes that call them up. RegisterPromptTemplates
 * ties template names to builders; each builder adds a popup script, lays out the shared frame
 * with PanelFrame and wires the button to that script. The volume functions put a sphere trigger
 * and a detector on a child object, and the detector's uiPanelPrefab names the template to
 * instantiate when the player enters. The names used on both sides therefore have to match.
 */
#include "prompts/PromptContent.h"
#include "engine/core/Device.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelSprite.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "farming/ItemScript.h"
#include "prompts/BlankPopupScript.h"
#include "prompts/BlankProximityDetector.h"
#include "prompts/ItemPopupScript.h"
#include "prompts/ItemProximityDetector.h"
#include "prompts/ItemSlotPopupScript.h"
#include "prompts/ItemSlotProximityDetector.h"
#include "prompts/LeverPopupScript.h"
#include "prompts/LeverProximityDetector.h"
#include "prompts/PlantPotPopup.h"
#include "prompts/PlantPotProximityDetector.h"

namespace bramble {

namespace {

constexpr Color kPanelColor{0.1f, 0.12f, 0.16f, 0.88f};
constexpr Color kButtonColor{0.95f, 0.78f, 0.25f, 1.0f};

void ItemPanel(GameObject& root) {
    Device& d = root.device();
    auto* popup = root.AddComponent<ItemPopupScript>();
    Image* back = nullptr;
    // The popup keeps the background as well as the labels, so the frame hands it out through the
    // last argument.
    Button* take = PanelFrame(root, {380, 190}, "Take", &back);
    popup->Background = back;
    popup->ItemName = UiBuild::Label(d, &root.transform(), "ItemName", "", {0, 56}, {360, 50}, 38,
                                     Color::White(), UiFontStyle::Regular);
    popup->ItemRarity = UiBuild::Label(d, &root.transform(), "ItemRarity", "", {0, 14}, {360, 36}, 28,
                                       Color::White(), UiFontStyle::Regular);
    auto* sign = UiBuild::Rect(d, &root.transform(), "GoldSign", {160, 82}, {96, 40});
    sign->gameObject().AddComponent<Image>()->color = {1.0f, 0.8f, 0.15f, 1};
    UiBuild::Label(d, &sign->transform(), "Label", "GOLD", {0, 0}, {96, 40}, 28, {0.35f, 0.2f, 0.0f, 1},
                   UiFontStyle::Regular);
    // The sign starts hidden; the popup gets a reference so that it can be switched on later
    // without a search.
    sign->gameObject().SetActive(false);
    popup->GoldSign = &sign->gameObject();
    // The handler captures a Ref and tests it, so a click does nothing once the popup is gone. The
    // other builders wire their buttons the same way.
    Ref<ItemPopupScript> self = popup;
    take->onClick.AddListener([self] {
        if (self) self->TakeItem();
    });
}

void SlotPanel(GameObject& root) {
    auto* popup = root.AddComponent<ItemSlotPopupScript>();
    Button* store = PanelFrame(root, {300, 110}, "Store");
    Ref<ItemSlotPopupScript> self = popup;
    store->onClick.AddListener([self] {
        if (self) self->StoreItem();
    });
}

void PotPanel(GameObject& root) {
    Device& d = root.device();
    auto* popup = root.AddComponent<PlantPotPopup>();
    Button* plant = PanelFrame(root, {380, 170}, "Plant");
    // Left empty here: PlantPotProximityDetector::UpdateUIText writes the text when the panel is
    // filled and again after planting.
    popup->MainText = UiBuild::Label(d, &root.transform(), "MainText", "", {0, 36}, {360, 80}, 30,
                                     Color::White(), UiFontStyle::Regular);
    Ref<PlantPotPopup> self = popup;
    plant->onClick.AddListener([self] {
        if (self) self->ClickPopup();
    });
}

void LeverPanel(GameObject& root) {
    auto* popup = root.AddComponent<LeverPopupScript>();
    Button* pull = PanelFrame(root, {300, 110}, "Pull Lever");
    Ref<LeverPopupScript> self = popup;
    pull->onClick.AddListener([self] {
        if (self) self->flipLever();
    });
}

// One builder serves five templates. Their button text differs, and the two values stored in the
// popup tell its single click method which prompt it belongs to.
void BlankPanel(GameObject& root, const char* action, bool isNotZones, int function) {
    auto* popup = root.AddComponent<BlankPopupScript>();
    popup->IsNotZones = isNotZones;
    popup->Function = function;
    Button* act = PanelFrame(root, {300, 110}, action);
    Ref<BlankPopupScript> self = popup;
    act->onClick.AddListener([self] {
        if (self) self->ClickBlankpopup();
    });
}

} // namespace

Image* AddPromptPanelBack(GameObject& root, Vector2 size, Color color) {
    auto* rt = root.AddComponent<RectTransform>();
    rt->sizeDelta = size;
    // Placed by its bottom edge, above the thing it names.
    rt->pivot = {0.5f, 0};
    auto* back = root.AddComponent<Image>();
    back->sprite = PanelSprite::Rounded();
    back->color = color;
    // ProximityPrompt::TintPanel finds the pointer by this name among the background's direct
    // children, so both the name and the parent matter when recolouring.
    GameObject* tip = root.device().CreateObject(ProximityPrompt::kPointerName, &root.transform());
    auto* tipRect = tip->AddComponent<RectTransform>();
    // Anchored to the middle of the panel's bottom edge and hung from its own top edge. Raised by
    // 8, the 30-high pointer overlaps the panel by 8 units and sticks out 22 below it.
    tipRect->anchorMin = tipRect->anchorMax = {0.5f, 0};
    tipRect->pivot = {0.5f, 1};
    tipRect->anchoredPosition = {0, 8};
    tipRect->sizeDelta = {44, 30};
    auto* pointer = tip->AddComponent<Image>();
    pointer->sprite = PanelSprite::Pointer();
    pointer->color = color;
    // The pointer is decoration and must not catch clicks meant for what lies behind it.
    pointer->raycastTarget = false;
    return back;
}

// Adds the RectTransform and the background to the root before the button, which is laid out as a
// child of that rectangle. The caller attaches the click handler to the returned button.
Button* PanelFrame(GameObject& root, Vector2 size, const char* action, Image** background) {
    Device& d = root.device();
    Image* back = AddPromptPanelBack(root, size, kPanelColor);
    if (background) *background = back;
    // The button's centre sits 38 above the panel's bottom edge, whatever the height. For a 380 by
    // 190 panel, y is -95 + 38 = -57 and the width 340, which leaves 10 units below the 56-high
    // button and 20 at each side.
    auto* buttonRect =
        UiBuild::Rect(d, &root.transform(), "Button", {0, -size.y * 0.5f + 38}, {size.x - 40, 56});
    auto* face = buttonRect->gameObject().AddComponent<Image>();
    face->sprite = PanelSprite::Rounded();
    face->color = kButtonColor;
    auto* button = buttonRect->gameObject().AddComponent<Button>();
    UiBuild::Label(d, &buttonRect->transform(), "Label", action, {0, 0}, {size.x - 40, 56}, 30,
                   {0.12f, 0.1f, 0.05f, 1}, UiFontStyle::Regular);
    return button;
}

// Run this before a prompt volume is entered, since the detectors look their panels up by these
// names.
void RegisterPromptTemplates(Device& device) {
    ContentRegistry& c = device.Content();
    c.RegisterTemplate("ItemPanel", ItemPanel);
    c.RegisterTemplate("ItemSlotPanel", SlotPanel);
    c.RegisterTemplate("PlantPotPanel", PotPanel);
    c.RegisterTemplate("LeverPanel", LeverPanel);
    // Captureless lambdas adapt BlankPanel to the builder signature, which takes just the root.
    // Zones is the one blank panel with isNotZones false, and it passes 0 as its function.
    c.RegisterTemplate("ZonesPanel", [](GameObject& r) { BlankPanel(r, "Zones", false, 0); });
    c.RegisterTemplate("GarageDoorPanel", [](GameObject& r) {
        BlankPanel(r, "Open Door", true, BlankPopupScript::kGarageDoor);
    });
    c.RegisterTemplate("CratePanel",
                       [](GameObject& r) { BlankPanel(r, "Open Crate", true, BlankPopupScript::kCrate); });
    c.RegisterTemplate("KeyDoorPanel",
                       [](GameObject& r) { BlankPanel(r, "Use Key", true, BlankPopupScript::kKeyDoor); });
    c.RegisterTemplate("AltarPanel",
                       [](GameObject& r) { BlankPanel(r, "Offer", true, BlankPopupScript::kMeteorAltar); });
}

// The trigger lives on its own child object, so the item's own colliders stay as they are. The
// child has no mesh; ProximityPrompt::ThingTop then measures the parent item instead.
void AddItemPromptVolume(GameObject& item, ItemScript& script) {
    Device& d = item.device();
    GameObject* volume = d.CreateObject("PromptVolume", &item.transform());
    auto* trigger = volume->AddComponent<SphereCollider>();
    trigger->SetRadius(2.0f);
    trigger->SetIsTrigger(true);
    auto* detector = volume->AddComponent<ItemProximityDetector>();
    detector->uiPanelPrefab = "ItemPanel";
    detector->parentitem = &script;
}

// Returns the detector so that the caller can attach what the prompt acts on, as the crate and
// altar versions do. `function` should agree with the one the panel's template stores. IsNotZones
// is fixed to true, so this does not suit a zones prompt.
BlankProximityDetector* AddBlankPromptVolume(GameObject& thing, const char* panel, int function) {
    Device& d = thing.device();
    GameObject* volume = d.CreateObject("PromptVolume", &thing.transform());
    auto* trigger = volume->AddComponent<SphereCollider>();
    trigger->SetRadius(2.5f);
    trigger->SetIsTrigger(true);
    auto* detector = volume->AddComponent<BlankProximityDetector>();
    detector->uiPanelPrefab = panel;
    detector->Function = function;
    detector->IsNotZones = true;
    return detector;
}

void AddCratePromptVolume(GameObject& crate, OldCrateHandler& handler) {
    AddBlankPromptVolume(crate, "CratePanel", BlankPopupScript::kCrate)->attachedcrate = &handler;
}

void AddAltarPromptVolume(GameObject& altar, Component& target) {
    AddBlankPromptVolume(altar, "AltarPanel", BlankPopupScript::kMeteorAltar)->attachedaltar = &target;
}

// Safe to call repeatedly: an existing canvas is returned and a new one made only when none is
// found. The name has to stay "Canvas", because ProximityPrompt::ScreenParent searches for it.
GameObject* EnsureScreenCanvas(Device& device) {
    if (GameObject* canvas = device.Find("Canvas")) return canvas;
    GameObject* canvas = device.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    return canvas;
}

} // namespace bramble
