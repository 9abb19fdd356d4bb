/*
 * Creates the event system of the game scene with its screen boards, its wooden boards and sign,
 * the upcoming events window and the flood effects. PlaceEvents adds the EventManager to a
 * sleeping object, fills its settings and seed lists, and then hands it the texts and animators it
 * is to drive. What a player sees is switched by small two-state animators, each following one
 * bool parameter. RegisterEventContent supplies the templates that the manager and the sign refer
 * to by name, so those names have to agree.
 */
#include "content/EventContent.h"
#include "content/ContentKit.h"
#include "content/IslandScene.h"
#include "content/WorldItems.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Device.h"
#include "engine/physics/SphereCollider.h"
#include "engine/platform/ContentFolder.h"
#include "engine/render/MeshBuilder.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuild.h"
#include "events/EventManager.h"
#include "events/EventSettings.h"
#include "events/EventSignPrompt.h"
#include "events/UpcomingEventsPanel.h"
#include "farming/ItemsHandler.h"
#include "farming/OldCrateHandler.h"
#include "presentation/TopRowLayout.h"
#include "prompts/PromptContent.h"
#include <memory>

namespace bramble {

namespace {

constexpr Color kBoardColor{0.1f, 0.12f, 0.16f, 0.8f};
// Two fit side by side between the corner controls of a 16:9 screen and across a phone held upright.
constexpr Vector2 kBoardSize{460, 220};
// For the two boards and the sign the height given here is replaced by the island's height at that
// spot; the crate spot is used as written.
constexpr Vector3 kOfferBoard{-15, 0, 18};
constexpr Vector3 kQuestBoard{-5, 0, 18};
constexpr Vector3 kCrateSpot{-7.5f, 0.6f, 15.5f};
constexpr Vector3 kEventSign{-14, 0, 11};
// Shared by the sea and the debris, so that the planks and barrels rise by the same amount as the
// water.
constexpr float kFloodRise = 0.5f;

// Shows the child "Sign" while the bool parameter is set.
std::shared_ptr<AnimatorController> ShowWhile(const char* parameter) {
    // The controller needs a child named exactly "Sign" below the object that carries the
    // animator. The two transitions test the same parameter in opposite ways, so setting or
    // clearing it is enough to switch the child.
    auto c = std::make_shared<AnimatorController>();
    c->AddBool(parameter);
    c->AddState({"Off", {}, {{"Sign", false}}, 0.1f});
    c->AddState({"On", {}, {{"Sign", true}}, 0.1f});
    c->AddTransition("Off", "On", {{parameter, AnimatorConditionMode::If}});
    c->AddTransition("On", "Off", {{parameter, AnimatorConditionMode::IfNot}});
    return c;
}

// The sea rises over the beach while "Flood" is set, and sinks back after it.
std::shared_ptr<AnimatorController> Tide(Vector3 calm) {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Flood");
    // The empty path means the animated object itself. The flood is measured from the calm
    // position passed in, so a sea resting at y = -1 would rise to -0.5 and return to -1.
    c->AddState({"Calm", {{"", calm, std::nullopt, std::nullopt}}, {}, 4.0f});
    c->AddState({"Flood", {{"", calm + Vector3{0, kFloodRise, 0}, std::nullopt, std::nullopt}}, {}, 4.0f});
    c->AddTransition("Calm", "Flood", {{"Flood", AnimatorConditionMode::If}});
    c->AddTransition("Flood", "Calm", {{"Flood", AnimatorConditionMode::IfNot}});
    return c;
}

// Brings the "Pieces" child up and shows it during a flood, and lowers and hides it afterwards. A
// plank placed at y = -0.6 lies at -1.6 while gone and at -0.1 while afloat.
std::shared_ptr<AnimatorController> Debris() {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("Flood");
    c->AddState(
        {"Gone", {{"Pieces", Vector3{0, -1.0f, 0}, std::nullopt, std::nullopt}}, {{"Pieces", false}}, 3.0f});
    c->AddState({"Afloat",
                 {{"Pieces", Vector3{0, kFloodRise, 0}, std::nullopt, std::nullopt}},
                 {{"Pieces", true}},
                 4.0f});
    c->AddTransition("Gone", "Afloat", {{"Flood", AnimatorConditionMode::If}});
    c->AddTransition("Afloat", "Gone", {{"Flood", AnimatorConditionMode::IfNot}});
    return c;
}

// Returns the animator so that the event manager can keep it and set its parameter.
Animator* AnimatorOn(GameObject& g, std::shared_ptr<AnimatorController> controller) {
    auto* a = g.AddComponent<Animator>();
    a->SetController(std::move(controller));
    return a;
}

// `root` carries the animator and stays active, while `sign` is the part that is shown and hidden.
// Texts belong under `sign`, or they would remain visible after the event.
struct Board {
    GameObject* root;
    Transform* sign;
};

// A screen board: a panel whose "Sign" child the animator shows while the event runs.
Board ScreenBoard(Device& d, Transform* canvas, const char* name, Vector2 at) {
    RectTransform* rt = UiBuild::Rect(d, canvas, name, at, kBoardSize);
    rt->AnchorAt({0.5f, 1});
    // The position is set again after the anchor has moved to the top centre, so `at` counts from
    // there. With offsets of -240 and 240 and a width of 460, the boards span -470 to -10 and 10
    // to 470, which leaves a gap of 20.
    rt->anchoredPosition = at;
    RectTransform* sign = UiBuild::Rect(d, &rt->transform(), "Sign", {0, 0}, kBoardSize);
    auto* back = sign->gameObject().AddComponent<Image>();
    back->color = kBoardColor;
    back->raycastTarget = false;
    // Hidden from the start, in agreement with the "Off" state of ShowWhile.
    sign->gameObject().SetActive(false);
    return {&rt->gameObject(), &sign->transform()};
}

// A wooden notice board on two posts, facing the path from the spawn.
void WorldBoard(Device& d, Transform* parent, const char* name, Vector3 at, Color face) {
    GameObject* board = d.CreateObject(name, parent);
    // The height is looked up from x and z as if they were world coordinates, while the position
    // is set relative to the parent. The two agree as long as the parent stays at the origin.
    at.y = IslandHeight(at.x, at.z);
    board->transform().SetLocalPosition(at);
    // Turns the board's local +z towards world -z, so the coloured face, which sits at a positive
    // local z, looks that way.
    board->transform().SetRotation(Quaternion::LookRotation(Vector3{0, 0, -1}));
    auto wood = ContentKit::MaterialNamed(d, "Wood");
    // The posts are 2.4 high and centred at 1.2, so their lower ends rest on the ground.
    for (float x : {-1.1f, 1.1f})
        ContentKit::AddVisual(d, &board->transform(), "Post", MeshBuilder::Box({0.15f, 2.4f, 0.15f}), wood,
                              {x, 1.2f, 0});
    ContentKit::AddVisual(d, &board->transform(), "Board", MeshBuilder::Box({2.6f, 1.3f, 0.12f}),
                          ContentKit::Tint(d, "Wood", {0.55f, 0.4f, 0.25f, 1}), {0, 1.8f, 0});
    // The face reaches from z = 0.055 to 0.105 and the board's surface lies at 0.06. The slight
    // overlap avoids a gap between them, and the face stands out by 0.045.
    ContentKit::AddVisual(d, &board->transform(), "Face", MeshBuilder::Box({2.3f, 1.0f, 0.05f}),
                          ContentKit::Tint(d, "White", face), {0, 1.8f, 0.08f});
}

// The outer object holds the animator and the inner "Pieces" object is what it moves and hides. If
// the animator sat on "Pieces", hiding them would switch it off as well.
GameObject* FloodDebris(Device& d) {
    GameObject* debris = d.CreateObject("FloodDebris");
    GameObject* pieces = d.CreateObject("Pieces", &debris->transform());
    auto wood = ContentKit::MaterialNamed(d, "Wood");
    const Vector3 spots[] = {
        {-44, -0.6f, 20}, {40, -0.6f, -22}, {10, -0.6f, 47}, {-30, -0.6f, -38}, {47, -0.6f, 10}};
    int i = 0;
    for (Vector3 at : spots) {
        GameObject* plank = ContentKit::AddVisual(d, &pieces->transform(), "Plank",
                                                  MeshBuilder::Box({1.6f, 0.12f, 0.35f}), wood, at);
        // Each plank is turned 37 degrees further than the one before (0, 37, 74, 111, 148), so
        // they do not lie parallel. The counter advances here and nowhere else in the loop.
        plank->transform().SetRotation(Quaternion::Euler(0, 37.0f * float(i++), 0));
        ContentKit::AddVisual(d, &pieces->transform(), "Barrel", MeshBuilder::Cylinder(0.35f, 0.8f, 10), wood,
                              at + Vector3{1.2f, 0.1f, 0.6f});
    }
    // Hidden and lowered by hand to the same values as the "Gone" state in Debris; a change to one
    // has to be made in the other.
    pieces->SetActive(false);
    pieces->transform().SetLocalPosition({0, -1.0f, 0});
    return debris;
}

// The sign by the sell point: walk up to it for the upcoming events.
void EventSign(Device& d, Transform* parent) {
    GameObject* sign = d.CreateObject("EventSign", parent);
    Vector3 at = kEventSign;
    at.y = IslandHeight(at.x, at.z);
    sign->transform().SetLocalPosition(at);
    auto wood = ContentKit::MaterialNamed(d, "Wood");
    ContentKit::AddVisual(d, &sign->transform(), "Post", MeshBuilder::Box({0.15f, 1.8f, 0.15f}), wood,
                          {0, 0.9f, 0});
    GameObject* face =
        ContentKit::AddVisual(d, &sign->transform(), "Face", MeshBuilder::Box({1.3f, 0.8f, 0.1f}),
                              ContentKit::Tint(d, "White", {0.95f, 0.55f, 0.25f, 1}), {0, 1.7f, 0});
    face->transform().SetRotation(Quaternion::Euler(0, 30, 0));
    // The trigger is a child of its own with a radius of 2.5. The panel it names is the template
    // registered in RegisterEventContent.
    GameObject* volume = d.CreateObject("PromptVolume", &sign->transform());
    auto* trigger = volume->AddComponent<SphereCollider>();
    trigger->SetRadius(2.5f);
    trigger->SetIsTrigger(true);
    volume->AddComponent<EventSignPrompt>()->uiPanelPrefab = "EventSignPanel";
}

// The upcoming events: a window over the middle of the screen, closed at start.
void UpcomingWindow(Device& d, Transform* canvas) {
    // The panel component lives on the holder, which stays active; only the window below it is
    // closed. The component therefore remains reachable while nothing is shown.
    GameObject* holder = d.CreateObject("UpcomingEvents", canvas);
    holder->AddComponent<RectTransform>();
    auto* schedule = holder->AddComponent<UpcomingEventsPanel>();
    RectTransform* window = UiBuild::Rect(d, &holder->transform(), "Window", {0, 0}, {820, 620});
    window->gameObject().AddComponent<Image>()->color = {0.08f, 0.1f, 0.14f, 0.92f};
    UiBuild::Label(d, &window->transform(), "Title", "UPCOMING EVENTS", {0, 260}, {780, 60}, 44,
                   {1.0f, 0.85f, 0.35f, 1}, UiFontStyle::Regular);
    for (int i = 0; i < UpcomingEventsPanel::kSlots; ++i) {
        // Rows are 48 high and 52 apart, so the first sits at y = 190 and the second at 138. The
        // Close button's top edge is at -262 + 30 = -232. An eighth row ends at -198 and still
        // clears it, but a ninth would end at -250 and run into it, so raising kSlots beyond eight
        // needs a new layout.
        Text* row = UiBuild::Label(d, &window->transform(), "Row", "", {0, 190 - 52.0f * float(i)}, {760, 48},
                                   30, Color::White(), UiFontStyle::Regular);
        row->alignment = TextAlignment::MiddleLeft;
        schedule->Rows.emplace_back(row);
    }
    RectTransform* close = UiBuild::Rect(d, &window->transform(), "Close", {0, -262}, {260, 60});
    close->gameObject().AddComponent<Image>()->color = {0.95f, 0.78f, 0.25f, 1};
    // The listener keeps a Ref and tests it on each click, so a click after the panel is gone does
    // nothing.
    Ref<UpcomingEventsPanel> self = schedule;
    close->gameObject().AddComponent<Button>()->onClick.AddListener([self] {
        if (self) self->Close();
    });
    UiBuild::Label(d, &close->transform(), "Label", "Close", {0, 0}, {260, 60}, 30, {0.12f, 0.1f, 0.05f, 1},
                   UiFontStyle::Regular);
    schedule->Panel = &window->gameObject();
    window->gameObject().SetActive(false);
}

} // namespace

// Stores builder functions under their names. "EventSignPanel" is asked for by the sign's prompt
// and "QuestCrate" is the event manager's CratePrefab.
void RegisterEventContent(Device& device) {
    device.Content().RegisterTemplate("EventSignPanel", [](GameObject& root) {
        PanelFrame(root, {360, 110}, "Upcoming events");
    });
    device.Content().RegisterTemplate(
        "QuestCrate", [](GameObject& root) { BuildOldCrate(root, 0, OldCrateHandler::kNeverRemembered); });
}

// Returns the event object still inactive, with its manager filled in. Waking it is left to other
// code.
GameObject* PlaceEvents(Device& d) {
    GameObject* object = d.CreateObject("EventSystem");
    // Put to sleep before the manager is added, so that the manager is not running while its
    // fields are still being filled.
    object->SetActive(false);
    auto* events = object->AddComponent<EventManager>();
    EventSettings settings = EventSettings::Load(ContentFile("settings.json"), d.GetLog());
    events->cloudProjectId = settings.cloudProjectId;
    events->eventOdds = settings.eventOdds;
    events->CratePrefab = "QuestCrate";

    // Without an ItemsHandler in the scene the manager gets no item handler and the seed lists are
    // left as they were, so the handler has to be created before this call.
    if (ItemsHandler* items = d.FindObjectOfType<ItemsHandler>(true)) {
        events->itmhndlr = items;
        // The position in this array is the rarity number: 0 is common and 5 is exotic. An item of
        // rarity 2 with a growth time of 10 goes into RareSeedIDs.
        std::vector<int>* lists[] = {&events->CommonSeedIDs,     &events->UncommonSeedIDs,
                                     &events->RareSeedIDs,       &events->EpicSeedIDs,
                                     &events->LegendadrySeedIDs, &events->ExoticSeedIDs};
        // Every fruit that grows from a seed can come out of a quest crate of its rarity.
        for (size_t id = 0; id < items->ItemRarities.size() && id < items->GrowthTimeMinutes.size(); ++id) {
            int rarity = items->ItemRarities[id];
            // An item without a growth time does not come from a seed and is left out. The rarity
            // check keeps a value outside 0 to 5 from indexing past the array.
            if (items->GrowthTimeMinutes[id] > 0 && rarity >= 0 && rarity < int(std::size(lists)))
                lists[rarity]->push_back(int(id));
        }
    }

    GameObject* crateSpot = d.CreateObject("QuestCrateSpawn");
    crateSpot->transform().SetPosition(kCrateSpot);
    events->CrateSpawnLocation = crateSpot;

    // The boards' texts on the screen, the boards themselves beside the sell point.
    Transform* canvas = &EnsureScreenCanvas(d)->transform();
    Board offer = ScreenBoard(d, canvas, "OfferSign", {-240, -30});
    // Both boards use a parameter called "Activate", but each has its own controller and animator,
    // so they switch independently.
    events->OfferSignAnimator = AnimatorOn(*offer.root, ShowWhile("Activate"));
    events->Mainx2Sign = UiBuild::Label(d, offer.sign, "Mainx2Sign", "FRUIT BOOST", {0, 70}, {440, 44}, 34,
                                        Color::White(), UiFontStyle::Regular);
    events->BoostMultiplicationText =
        UiBuild::Label(d, offer.sign, "BoostMultiplicationText", "x2 VALUE", {0, 26}, {440, 44}, 40,
                       Color::White(), UiFontStyle::Regular);
    events->BoostedFruitText = UiBuild::Label(d, offer.sign, "BoostedFruitText", "", {0, -18}, {440, 44}, 38,
                                              Color::White(), UiFontStyle::Regular);
    events->BoostedFruitRarityText = UiBuild::Label(d, offer.sign, "BoostedFruitRarityText", "", {0, -56},
                                                    {440, 34}, 28, Color::White(), UiFontStyle::Regular);
    events->OfferCountdowntxt = UiBuild::Label(d, offer.sign, "OfferCountdowntxt", "", {0, -90}, {440, 32},
                                               28, Color::White(), UiFontStyle::Regular);

    Board quest = ScreenBoard(d, canvas, "QuestSign", {240, -30});
    events->QuestSignAnimator = AnimatorOn(*quest.root, ShowWhile("Activate"));
    events->MainQuestHeader = UiBuild::Label(d, quest.sign, "MainQuestHeader", "QUEST", {0, 70}, {440, 44},
                                             34, Color::White(), UiFontStyle::Regular);
    events->QuestNameText = UiBuild::Label(d, quest.sign, "QuestNameText", "", {0, 22}, {440, 44}, 34,
                                           Color::White(), UiFontStyle::Regular);
    RectTransform* track = UiBuild::Rect(d, quest.sign, "QuestProgressTrack", {0, -28}, {400, 30});
    track->gameObject().AddComponent<Image>()->color = {0, 0, 0, 0.5f};
    RectTransform* fill = UiBuild::Rect(d, &track->transform(), "QuestProgressBar", {0, 0}, {400, 30});
    auto* bar = fill->gameObject().AddComponent<Image>();
    // The fill starts empty over a track of the same size, and the manager receives the fill
    // image, not the track.
    bar->fillMethod = ImageFillMethod::Horizontal;
    bar->fillAmount = 0;
    events->QuestProgressBar = bar;
    events->QuestOfferCountdowntxt = UiBuild::Label(d, quest.sign, "QuestOfferCountdowntxt", "", {0, -80},
                                                    {440, 32}, 28, Color::White(), UiFontStyle::Regular);

        // Apart from the event system, which sleeps while the tutorial holds the events back.
    auto* layout = d.CreateObject("EventBoardsLayout")->AddComponent<TopRowLayout>();
    // The boards are passed as rectangles, the widgets to keep clear of by object name. Renaming
    // one of those objects, such as the "DailyQuest" panel, means changing this list as well.
    layout->row = {offer.root->GetComponent<RectTransform>(), quest.root->GetComponent<RectTransform>()};
    layout->keepClearOf = {"MoneyPanel", "DailyQuest", "HatsButton", "ChatButton", "SettingsButton",
                           "BuildToolbar", "DailyShopButton"};
    layout->noticeName = "QuestNotifierText";

GameObject* boards = d.CreateObject("EventBoards");
    WorldBoard(d, &boards->transform(), "BoostBoard", kOfferBoard, {1.0f, 0.8f, 0.25f, 1});
    WorldBoard(d, &boards->transform(), "QuestBoard", kQuestBoard, {0.45f, 0.8f, 0.95f, 1});
    EventSign(d, &boards->transform());
    UpcomingWindow(d, canvas);

    // The sea's present position becomes the calm level, so it must already be in its final place.
    // If there is no sea, OceanAnimator is not assigned here, while the debris is still created.
    if (GameObject* sea = d.Find("Sea"))
        events->OceanAnimator = AnimatorOn(*sea, Tide(sea->transform().LocalPosition()));
    events->DebrisAnimator = AnimatorOn(*FloodDebris(d), Debris());
    return object;
}

} // namespace bramble
