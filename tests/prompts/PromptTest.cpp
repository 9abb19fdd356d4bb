/*
 * Checks the prompts that appear when the player comes near something: a detector with a trigger
 * volume creates a panel on enter, then keeps it shown, parks it or closes it as the hand and the
 * driving state change. Most tests call the detector's enter and exit handlers directly with the
 * player's collider, step a few frames so that it can react, and then use the panel's popup as a
 * click would. Small fakes stand in for the slot, pot and door and record what the popups do to
 * them. Refs tell whether an object has been destroyed, which a plain pointer cannot.
 */
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/physics/SphereCollider.h"
#include "farming/ItemScript.h"
#include "farming/ItemSlotTarget.h"
#include "farming/ItemsHandler.h"
#include "farming/OldCrateHandler.h"
#include "farming/PlantPotTarget.h"
#include "farming/SeedPacketScript.h"
#include "player/PlayerHand.h"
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
#include "prompts/PromptTargets.h"
#include "support/GameScenario.h"
#include "support/TutorialRig.h"

namespace bramble {
namespace {

// Accepts exactly one item ID and remembers what was put in; -1 means nothing has been stored yet.
// Item 0 is a real item, so it could not serve as that mark.
class FakeSlot : public Component, public ItemSlotTarget {
public:
    int accepts = 0;
    int stored = -1, storedSeed = -1;
    bool AcceptsHeldItem(const ItemAttributes& held) const override { return held.itemID == accepts; }
    void StoreItemSinglePlayer(const ItemAttributes& item) override {
        stored = item.itemID;
        storedSeed = item.seedID;
    }
    // The tests run a single-player game, so a call by the networked path is a failure in itself.
    void StoreItemNetworked(const ItemAttributes&) override { ADD_FAILURE(); }
};

// Planting moves the pot to stage 1 with the seed's fruit, so a detector that is entered again
// afterwards meets a growing pot.
class FakePot : public Component, public PlantPotTarget {
public:
    int stage = 0, fruit = 0, planted = -1;
    int GrowingStageNow() const override { return stage; }
    int GrowingFruitID() const override { return fruit; }
    void PlantSeedSinglePlayer(int id) override {
        planted = id;
        stage = 1;
        fruit = id;
    }
    void PlantSeedNetworked(int) override { ADD_FAILURE(); }
};

class FakeDoor : public Component, public KeyDoorTarget {
public:
    bool opened = false;
    void Open() override { opened = true; }
    bool IsOpen() const override { return opened; }
};

// Starts a new game for every test. The directory is declared first because the game is built from
// its path and must be destroyed before it.
struct Prompts : ::testing::Test {
    test::TempDir dir;
    test::GameDevice game{dir.Path()};
    PlayerHandler* player = nullptr;
    Collider* body = nullptr;

    void SetUp() override {
        game.Start();
        ASSERT_TRUE(game.UntilPlaying());
        player = game.Player();
        // This collider is what the detectors take for the local player's body; Enter and Exit
        // hand it to them.
        body = player->GetComponent<CharacterController>();
        ASSERT_TRUE(player && body);
    }
    // Builds an object with a trigger sphere of radius 1 and the detector under test, whose panel
    // is named by its prefab. What the prompt acts on is not set here: a test that needs a slot,
    // pot or door assigns it before calling Enter.
    template <class D> D* Detector(const char* panel, Vector3 at) {
        return game.With([&] {
            GameObject* g = game->CreateObject("Prompt");
            g->transform().SetPosition(at);
            auto* t = g->AddComponent<SphereCollider>();
            t->SetRadius(1.0f);
            t->SetIsTrigger(true);
            auto* d = g->AddComponent<D>();
            d->uiPanelPrefab = panel;
            return d;
        });
    }
    // Calls the handler without moving the body, so the moment of entering does not depend on a
    // physics step. The body may in truth stand far from the volume.
    void Enter(ProximityPrompt* d) {
        game.With([&] { d->OnTriggerEnter(*body); });
    }
    void Exit(ProximityPrompt* d) {
        game.With([&] { d->OnTriggerExit(*body); });
    }
    // The second number goes with the item: for a seed packet it is the fruit that the seed grows,
    // so Hold(ItemsHandler::kSeedPacket, 7) holds seeds of item 7.
    void Hold(int id, int second = 0) {
        game.With([&] { player->Hand()->PickUpItem(id, second, std::nullopt, false); });
    }
    void Empty() {
        game.With([&] { player->Hand()->DeleteItem(); });
    }
    // Needs a live panel; the tests call it only after asserting that there is one.
    static float PanelY(ProximityPrompt* d) { return d->instantiatedPanel->transform().Position().y; }
};

TEST_F(Prompts, APanelStandsAboveWhatItNamesAndPointsDownAtIt) {
    GameObject* item = game.With([&] {
        return game->Instantiate(ItemsHandler::Instance()->ItemPrefabs[12], {3, 0.4f, 6}, Quaternion::Identity());
    });
    game.Step(2);
    auto* detector = item->GetComponentInChildren<ItemProximityDetector>();
    ASSERT_NE(detector, nullptr);
    Enter(detector);
    game.Step(30); // the appear animation settles
    ASSERT_TRUE(detector->instantiatedPanel);
    Camera* camera = game.With([&] { return Camera::Main(game.device()); });
    ASSERT_NE(camera, nullptr);
    // The item as the screen shows it: its meshes' boxes through the camera.
    UiRect thing{1e9f, 1e9f, 0, 0};
    // The bounds start inside out, with huge minima and hugely negative maxima, so the first
    // corner replaces all four.
    float right = -1e9f, top = -1e9f;
    for (MeshRenderer* r : item->GetComponentsInChildren<MeshRenderer>()) {
        Bounds b = r->WorldBounds();
        // The three bits of the number choose the maximum or minimum on x, y and z. Corner 5,
        // binary 101, takes the largest x, the smallest y and the largest z.
        for (int corner = 0; corner < 8; ++corner) {
            Vector3 p{corner & 1 ? b.Max().x : b.Min().x, corner & 2 ? b.Max().y : b.Min().y,
                      corner & 4 ? b.Max().z : b.Min().z};
            Vector3 s = game.With([&] { return camera->WorldToScreenPoint(p); });
            thing.x = std::min(thing.x, s.x);
            thing.y = std::min(thing.y, s.y);
            right = std::max(right, s.x);
            top = std::max(top, s.y);
        }
    }
    // The size can be taken only after the last corner of the last mesh, because x and y may still
    // move until then.
    thing.width = right - thing.x;
    thing.height = top - thing.y;
    // Also catches an item without any mesh, whose bounds would still be inside out and give a
    // negative height.
    ASSERT_GT(thing.height, 1.0f) << "the item is in view";
    UiRect panel = detector->instantiatedPanel->GetComponent<RectTransform>()->ScreenRect();
    // Screen y grows upwards, so the panel's y is its lower edge, and that edge must lie above the
    // item's upper one.
    EXPECT_GT(panel.y, top) << "the panel is above the item, not over it";
    EXPECT_LE(panel.y + panel.height, float(camera->PixelHeight()) + 0.5f) << "and on the screen";
    // Together with the next check: the item's middle line falls between the panel's left and
    // right edges. This does not ask for exact centring, which the edge of the screen could
    // prevent.
    EXPECT_LT(panel.x, thing.x + thing.width * 0.5f);
    EXPECT_GT(panel.x + panel.width, thing.x + thing.width * 0.5f) << "centred over it";
    GameObject* pointer = nullptr;
    for (Transform* c : detector->instantiatedPanel->transform().Children())
        if (c->gameObject().Name() == ProximityPrompt::kPointerName) pointer = &c->gameObject();
    ASSERT_NE(pointer, nullptr);
    UiRect tip = pointer->GetComponent<RectTransform>()->ScreenRect();
    // One pixel of overlap is allowed, so that pointer and panel may join without a gap.
    EXPECT_LT(tip.y, panel.y + 1) << "the pointer hangs under the panel";
    EXPECT_GT(tip.y, top) << "without reaching down over the item";
    EXPECT_EQ(pointer->GetComponent<Image>()->color, detector->instantiatedPanel->GetComponent<Image>()->color)
        << "in the panel's rarity colour";
}

TEST_F(Prompts, WalkingUpToAWorldItemShowsItsPanelOnThePlayerScreenAndTakingItRemovesIt) {
    GameObject* item = nullptr;
    game.With([&] {
        item = game->Instantiate(ItemsHandler::Instance()->ItemPrefabs[12], {3, 0.4f, 6},
                                 Quaternion::Identity());
    });
    game.Step(2);
    auto* detector = item->GetComponentInChildren<ItemProximityDetector>();
    ASSERT_NE(detector, nullptr);
    // Walk the body into the volume: the physics world reports the enter.
    game.With([&] { player->transform().SetPosition({3, 0.1f, 5}); });
    // The enter is reported during a later step, so up to ten frames are allowed and the loop
    // stops as soon as the panel exists.
    for (int i = 0; i < 10 && !detector->instantiatedPanel; ++i)
        game.Step(1);
    ASSERT_TRUE(detector->instantiatedPanel) << "the trigger saw the local body";
    EXPECT_TRUE(detector->PlayerInRange);
    GameObject* panel = detector->instantiatedPanel.Get();
    EXPECT_EQ(panel->transform().Parent(), &player->CameraCanvasGameobject->transform());
    EXPECT_EQ(panel->transform().GetSiblingIndex(), 0) << "drawn behind the rest of the screen";
    auto* popup = panel->GetComponent<ItemPopupScript>();
    ItemsHandler* items = game->GetInstance<ItemsHandler>();
    int rarity = items->ItemRarities[12];
    EXPECT_EQ(popup->ItemName->text, items->ItemNames[12]);
    EXPECT_EQ(popup->ItemRarity->text, items->RarityNames[size_t(rarity)]);
    EXPECT_EQ(popup->ItemRarity->color, items->RarityMainColors[size_t(rarity)]);
    EXPECT_EQ(popup->Background->color, items->RaritySecondaryColors[size_t(rarity)]);
    EXPECT_FALSE(popup->GoldSign->ActiveSelf());
    game.Step(1);
    Vector2 at = game.With([&] { return detector->ThingScreenPoint(); });
    // The panel follows the point of the thing on the screen, 50 pixels above it.
    EXPECT_NEAR(PanelY(detector), at.y + 50, 0.5f);

    // Any held item will do, item 0 included: a full hand cannot take another, so the panel is
    // hidden but not destroyed.
    Hold(0);
    game.Step(1);
    EXPECT_TRUE(detector->isHidden);
    EXPECT_GT(PanelY(detector), at.y + 900000) << "parked far above the screen";
    Empty();
    game.Step(1);
    EXPECT_FALSE(detector->isHidden);
    EXPECT_NEAR(PanelY(detector), at.y + 50, 0.5f);

    // Both Refs are made before the item is taken, because the plain pointers to item and panel
    // are of no use once the objects are destroyed.
    Ref<GameObject> kept = item;
    Ref<GameObject> shown = panel;
    game.With([&] { popup->TakeItem(); });
    game.Step(1);
    EXPECT_FALSE(kept);
    EXPECT_FALSE(shown) << "after taking the item its panel is gone";
    EXPECT_EQ(player->Hand()->EquippedItem, 12);
}

TEST_F(Prompts, SeedNamesTheGoldSignAndAnItemTakenElsewhere) {
    game.With([&] {
        ItemsHandler* items = game->GetInstance<ItemsHandler>();
        GameObject* packet = game->Instantiate(items->ItemPrefabs[31], {5, 0.4f, 5}, Quaternion::Identity());
        // The packet itself is item 31, while the fruit it grows is item 7; the panel draws on
        // both.
        packet->GetComponent<SeedPacketScript>()->seedfruitID.Set(7);
        GameObject* fruit = game->Instantiate(items->ItemPrefabs[7], {5, 0.4f, 8}, Quaternion::Identity());
        fruit->GetComponent<GoldenFruitHandler>()->SetGold(true);
        game.Step(2);
        auto* p1 = packet->GetComponentInChildren<ItemProximityDetector>();
        auto* p2 = fruit->GetComponentInChildren<ItemProximityDetector>();
        Enter(p1);
        Enter(p2);
        auto* seed = p1->instantiatedPanel->GetComponent<ItemPopupScript>();
        // The name and the colour of the rarity text come from the fruit, item 7. The background
        // colour comes from the packet, item 31.
        EXPECT_EQ(seed->ItemName->text, items->ItemNames[7] + " Seeds");
        EXPECT_EQ(seed->ItemRarity->text, "[SEED]");
        EXPECT_EQ(seed->ItemRarity->color, items->RarityMainColors[size_t(items->ItemRarities[7])]);
        EXPECT_EQ(seed->Background->color, items->RaritySecondaryColors[size_t(items->ItemRarities[31])]);
        EXPECT_TRUE(p2->instantiatedPanel->GetComponent<ItemPopupScript>()->GoldSign->ActiveSelf());
        // Someone else takes the fruit: its panel goes with it.
        Ref<GameObject> panel = p2->instantiatedPanel;
        // Destroys the fruit without an exit event, so the detector cannot rely on one to remove
        // its panel.
        game->Destroy(fruit);
        game.Step(3);
        EXPECT_FALSE(panel);
        // Leaving plays the disappear and then ends.
        Exit(p1);
        // The panel outlives the exit for as long as its shrinking lasts; 0.2 s is enough for it
        // to finish.
        EXPECT_TRUE(p1->instantiatedPanel);
        game.Run(0.2, 1.0f / 60);
        EXPECT_FALSE(p1->instantiatedPanel);
        EXPECT_FALSE(p1->PlayerInRange);
    });
}

TEST_F(Prompts, LeverWithAFullHandShowsNothingUntilTheBodyComesBack) {
    auto* lever = Detector<LeverProximityDetector>("LeverPanel", {4, 1, -4});
    Hold(0);
    Enter(lever);
    // The hand is judged at the moment of entering. A refusal leaves no panel and no remembered
    // player, so later frames have nothing to bring back.
    EXPECT_FALSE(lever->instantiatedPanel);
    EXPECT_FALSE(lever->playerTransform);
    Empty();
    game.Step(2);
    EXPECT_FALSE(lever->instantiatedPanel) << "emptying the hand inside does not bring it";
    // Only a new enter asks the question again, this time with an empty hand.
    Exit(lever);
    Enter(lever);
    ASSERT_TRUE(lever->instantiatedPanel);
    EXPECT_EQ(lever->instantiatedPanel->transform().Parent()->gameObject().Name(), "Canvas");
    // Driving parks a live panel; flipping inverts the car's door.
    auto* anim = game.With([&] { return game->CreateObject("Car")->AddComponent<Animator>(); });
    // The popup exists only while the panel does, so the car's animator can be given to it only
    // after Enter.
    lever->instantiatedPanel->GetComponent<LeverPopupScript>()->caranimator = anim;
    game.With([&] { lever->instantiatedPanel->GetComponent<LeverPopupScript>()->flipLever(); });
    EXPECT_TRUE(anim->GetBool("Opened"));
    // Driving has two effects: a panel that is already up is parked and comes back afterwards,
    // while entering during a drive creates none.
    player->IsDriving = true;
    game.Step(1);
    EXPECT_TRUE(lever->isHidden);
    player->IsDriving = false;
    game.Step(1);
    EXPECT_FALSE(lever->isHidden);
    // Driving at enter: nothing.
    Exit(lever);
    // Lets the old panel finish closing; otherwise the check after the next Enter would find that
    // one.
    game.Run(0.2, 1.0f / 60);
    player->IsDriving = true;
    Enter(lever);
    EXPECT_FALSE(lever->instantiatedPanel);
    player->IsDriving = false;
}

// A parked panel is left out of the screen's layout and pointer tests; shown again, it is laid
// out where it belongs and its button answers a tap as before.
TEST_F(Prompts, AParkedPanelShownAgainAnswersATap) {
    test::ScreenPlayer screen(game);
    auto* lever = Detector<LeverProximityDetector>("LeverPanel", {4, 1, -4});
    Enter(lever);
    ASSERT_TRUE(lever->instantiatedPanel);
    GameObject* panel = lever->instantiatedPanel.Get();
    auto* anim = game.With([&] { return game->CreateObject("Car")->AddComponent<Animator>(); });
    panel->GetComponent<LeverPopupScript>()->caranimator = anim;
    auto* rt = panel->GetComponent<RectTransform>();
    auto* button = panel->GetComponentInChildren<Button>();
    ASSERT_TRUE(rt && button);
    screen.Idle(30); // the appear animation ends
    // Remembered after the animation, since the rectangle on the screen changes while the panel
    // still grows.
    UiRect shown = button->GetComponent<RectTransform>()->ScreenRect();

    Hold(0);
    screen.Idle(2);
    EXPECT_TRUE(lever->isHidden);
    EXPECT_TRUE(rt->Parked());
    EXPECT_GT(PanelY(lever), 900000) << "parked far above the screen";
    UiModule* ui = game->GetModule<UiModule>();
    // Tested apart from the tap: the UI itself finds nothing at the old place, so a parked panel
    // cannot block what lies beneath it either.
    EXPECT_EQ(game.With([&] { return ui->RaycastTop(shown.Center()); }), nullptr);
    screen.Tap(shown.Center());
    EXPECT_FALSE(anim->GetBool("Opened")) << "a tap where it was shown reaches nothing";

    Empty();
    screen.Idle(30);
    EXPECT_FALSE(lever->isHidden);
    EXPECT_FALSE(rt->Parked());
    UiRect again = button->GetComponent<RectTransform>()->ScreenRect();
    // Compares the centres to within a pixel, so a panel brought back at another place is noticed
    // even if its button still works.
    EXPECT_NEAR(again.Center().x, shown.Center().x, 1.0f);
    EXPECT_NEAR(again.Center().y, shown.Center().y, 1.0f) << "laid out where it stood before";
    ASSERT_TRUE(screen.TapButton(&button->gameObject()));
    EXPECT_TRUE(anim->GetBool("Opened")) << "the shown panel answers the tap";
}

// Two different answers: an empty hand ends the prompt for good until the body enters again, while
// a refused item only parks it, so that changing the item brings it back.
TEST_F(Prompts, StorageSlotClosesForAnEmptyHandAndParksForARefusedItem) {
    auto* slotDetector = Detector<ItemSlotProximityDetector>("ItemSlotPanel", {-3, 1, -3});
    auto* slot = game.With([&] { return slotDetector->gameObject().AddComponent<FakeSlot>(); });
    slotDetector->itemslot = slot;
    Enter(slotDetector);
    game.Run(0.2, 1.0f / 60);
    EXPECT_FALSE(slotDetector->instantiatedPanel) << "an empty hand closes it right away";
    Exit(slotDetector);

    // The fake slot accepts only item 0, so item 5 is turned down.
    Hold(5);
    Enter(slotDetector);
    game.Step(1);
    ASSERT_TRUE(slotDetector->instantiatedPanel);
    EXPECT_TRUE(slotDetector->isHidden) << "the slot refuses item 5";
    // No frame is stepped between emptying the hand and filling it again. The detector would
    // otherwise see the empty hand and close the panel this test wants to see return.
    Empty();
    Hold(0);
    game.Step(1);
    EXPECT_FALSE(slotDetector->isHidden);
    auto* popup = slotDetector->instantiatedPanel->GetComponent<ItemSlotPopupScript>();
    game.With([&] { popup->StoreItem(); });
    // Item 0 arrived in the slot and the hand is empty, so the item was moved and not copied.
    EXPECT_EQ(slot->stored, 0);
    EXPECT_EQ(player->Hand()->EquippedItem, PlayerHandler::kEmptyHand);
    game.Run(0.3, 1.0f / 60);
    EXPECT_FALSE(slotDetector->instantiatedPanel) << "closes now that the hand is empty";
}

TEST_F(Prompts, APromptReadsTheHandThePlayerHasNow) {
    auto* potDetector = Detector<PlantPotProximityDetector>("PlantPotPanel", {-5, 1, 2});
    // The fake pot starts at stage 0 with nothing planted, so the prompt has something to offer
    // only to a hand that holds a seed.
    potDetector->plantpot = game.With([&] { return potDetector->gameObject().AddComponent<FakePot>(); });
    Enter(potDetector);
    game.Step(2);
    ASSERT_TRUE(potDetector->instantiatedPanel);
    EXPECT_TRUE(potDetector->isHidden) << "an empty pot and an empty hand";
    // The hand is replaced by one that holds a seed packet: the prompt must not keep the old one.
    game.With([&] {
        // Only the component is replaced; the player object stays the same. A detector that stored
        // the hand on entering would go on asking the destroyed one.
        game->Destroy(player->Hand());
        player->gameObject().AddComponent<PlayerHand>()->EquippedItem = ItemsHandler::kSeedPacket;
    });
    game.Step(2);
    ASSERT_EQ(player->Hand()->EquippedItem, ItemsHandler::kSeedPacket);
    EXPECT_FALSE(potDetector->isHidden) << "the new hand holds a seed";
    // Changes the new hand directly, which shows that the prompt keeps following it and did not
    // just read it once.
    game.With([&] { player->Hand()->EquippedItem = PlayerHandler::kEmptyHand; });
    game.Step(2);
    EXPECT_TRUE(potDetector->isHidden);
}

TEST_F(Prompts, PlantPotOffersTheHeldSeedAndThenShowsWhatGrows) {
    auto* potDetector = Detector<PlantPotProximityDetector>("PlantPotPanel", {-5, 1, 2});
    auto* pot = game.With([&] { return potDetector->gameObject().AddComponent<FakePot>(); });
    potDetector->plantpot = pot;
    ItemsHandler* items = game.With([] { return ItemsHandler::Instance(); });
    // Item 7 is the fruit of the held seed; it must show up in the label, in plantID and at last
    // in the pot.
    Hold(ItemsHandler::kSeedPacket, 7);
    Enter(potDetector);
    ASSERT_TRUE(potDetector->popup);
    EXPECT_EQ(potDetector->popup->MainText->text, "Plant " + items->ItemNames[7] + " Seed");
    EXPECT_EQ(potDetector->popup->plantID, 7);
    game.With([&] { potDetector->popup->ClickPopup(); });
    game.Step(1);
    EXPECT_EQ(pot->planted, 7);
    // Planting uses up the packet, and the prompt closes with it.
    EXPECT_EQ(player->Hand()->EquippedItem, PlayerHandler::kEmptyHand);
    EXPECT_FALSE(potDetector->instantiatedPanel);
    // The popup takes its text when the body enters, so the body leaves and returns to get one
    // that describes the growing pot.
    Exit(potDetector);
    Enter(potDetector);
    ASSERT_TRUE(potDetector->popup);
    EXPECT_EQ(potDetector->popup->MainText->text, "Growing " + items->ItemNames[7] + "s\n(Grows offline)");
    game.Step(1);
    // The pot's stage makes the difference here: with an empty hand, a pot with nothing in it
    // would have its panel parked.
    EXPECT_FALSE(potDetector->isHidden) << "a growing pot shows to an empty hand";
}

TEST_F(Prompts, BlankPromptsOpenCratesAndKeyDoors) {
    // This crate is found by name in the game's own scene, so its detector and Function are tested
    // as they are set up there.
    GameObject* crateObject = game->Find("OldCrateDock");
    ASSERT_NE(crateObject, nullptr);
    auto* crate = crateObject->GetComponentInChildren<BlankProximityDetector>();
    Enter(crate);
    ASSERT_TRUE(crate->instantiatedPanel);
    auto* popup = crate->instantiatedPanel->GetComponent<BlankPopupScript>();
    EXPECT_EQ(popup->Function, BlankPopupScript::kCrate);
    // Opening the crate destroys it together with its panel, so both are watched through Refs from
    // before the click.
    Ref<GameObject> crateRef = crateObject;
    Ref<GameObject> panel = crate->instantiatedPanel;
    game.With([&] { popup->ClickBlankpopup(); });
    game.Run(0.3, 1.0f / 60);
    EXPECT_FALSE(crateRef);
    EXPECT_FALSE(panel);

    auto* keyDoor = Detector<BlankProximityDetector>("KeyDoorPanel", {8, 1, 8});
    // Set before Enter, as the panel is created for the function the detector has at that moment.
    keyDoor->Function = BlankPopupScript::kKeyDoor;
    auto* door = game.With([&] { return game->CreateObject("Door")->AddComponent<FakeDoor>(); });
    keyDoor->attacheddkeydoor = door;
    Hold(0);
    Enter(keyDoor);
    // A key door knows three cases: a wrong item at entering gives no panel, an empty hand gives a
    // parked one, and a key shows it.
    EXPECT_FALSE(keyDoor->instantiatedPanel) << "the wrong item: no prompt at all";
    // Emptying the hand is not enough, because the refusal was made on entering; the body has to
    // leave and enter once more.
    Empty();
    Exit(keyDoor);
    Enter(keyDoor);
    game.Step(1);
    ASSERT_TRUE(keyDoor->instantiatedPanel);
    EXPECT_TRUE(keyDoor->isHidden) << "an empty hand: parked until a key is held";
    Hold(ItemsHandler::kKey);
    game.Step(1);
    EXPECT_FALSE(keyDoor->isHidden);
    // Opening the door destroys the detector's object, so keyDoor must not be used after the
    // click. The Ref is taken beforehand to check just that.
    Ref<GameObject> detectorObject = &keyDoor->gameObject();
    game.With([&] { keyDoor->instantiatedPanel->GetComponent<BlankPopupScript>()->ClickBlankpopup(); });
    game.Step(2);
    EXPECT_TRUE(door->opened);
    EXPECT_EQ(player->Hand()->EquippedItem, PlayerHandler::kEmptyHand) << "the key is used up";
    EXPECT_FALSE(detectorObject) << "the door offers no prompt again";
}

} // namespace
} // namespace bramble
