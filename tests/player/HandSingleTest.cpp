/*
 * Puts items into the hand of a single-player game, drops or deletes them, and checks what that
 * leaves in the hand, on the buttons and in the world. PickUp and Drop act inside the game's With,
 * and DroppedNearby then searches the scene for what a drop created. Some effects are there at
 * once and others only after a frame, so the Step calls between an action and its check matter.
 */
#include "farming/BoxxedStructureScript.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/ItemAttributes.h"
#include "farming/ItemScript.h"
#include "farming/ItemsHandler.h"
#include "farming/PaintVialScript.h"
#include "farming/SeedPacketScript.h"
#include "support/GameScenario.h"

namespace bramble {
namespace {

struct SinglePlayerHand : ::testing::Test {
    // Declared before game, which is built from its path and destroyed before the folder is
    // removed.
    test::TempDir dir;
    test::GameDevice game{dir.Path()};
    PlayerHandler* player = nullptr;

    void SetUp() override {
        game.Start();
        ASSERT_TRUE(game.UntilPlaying());
        player = game.Player();
        ASSERT_NE(player, nullptr);
    }
    // What second means depends on the item: 7 is a seed for a seed packet, 5 a structure for a
    // boxed structure, and a plain fruit leaves the seed cache as it was.
    void PickUp(int id, int second = 0, std::optional<std::string> paint = std::nullopt, bool gold = false) {
        game.With([&] { player->Hand()->PickUpItem(id, second, paint, gold); });
    }
    void Drop() {
        game.With([&] { player->Hand()->DropItem(); });
    }
    // World items lying near where the player drops things.
    std::vector<ItemScript*> DroppedNearby(int id) {
        // Measured from a point ahead of the player and 1.5 up. The radius of 3 leaves room for an
        // item to fall or roll before the search.
        Vector3 at = player->transform().Position() + player->transform().Forward() + Vector3{0, 1.5f, 0};
        std::vector<ItemScript*> out;
        for (auto* item : game->FindObjectsOfType<ItemScript>())
            if (item->ItemID == id && (item->transform().Position() - at).Magnitude() < 3.0f)
                out.push_back(item);
        return out;
    }
    bool Shown(const Ref<GameObject>& g) const { return g && g->ActiveSelf(); }
};

TEST_F(SinglePlayerHand, ButtonsFollowTheHeldItemAndAllHideOnDrop) {
    struct Case {
        int id;
        bool inBuildZone;
        bool open, eat, use, remote;
    };
    // After the build zone flag come open, eat, use and remote. Item 14 appears twice because it
    // offers the open button only inside the build zone, and 0, 31 and 28 show the drop button
    // alone.
    const Case cases[] = {
        {0, false, false, false, false, false},  {15, false, false, true, false, false},
        {30, false, false, true, false, false},  {24, false, false, false, true, false},
        {14, true, true, false, false, false},   {14, false, false, false, false, false},
        {29, false, false, false, false, true},  {31, false, false, false, false, false},
        {28, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Set before the pickup, because the buttons are checked right after it with no frame
        // between.
        player->inBuildZone = c.inBuildZone;
        PickUp(c.id, 2, c.id == 28 ? std::optional<std::string>("PaintBlue") : std::nullopt);
        EXPECT_EQ(player->Hand()->EquippedItem, c.id);
        EXPECT_TRUE(Shown(player->Hand()->ExitDropButton)) << c.id;
        EXPECT_EQ(Shown(player->Hand()->OpenButton), c.open) << c.id;
        EXPECT_EQ(Shown(player->Hand()->EatButton), c.eat) << c.id;
        EXPECT_EQ(Shown(player->Hand()->UseButton), c.use) << c.id;
        EXPECT_EQ(Shown(player->Hand()->SubmarineRemoteButtons), c.remote) << c.id;
        EXPECT_TRUE(player->PlayerAnimator->GetBool("IsHolding"));
        Drop();
        EXPECT_EQ(player->Hand()->EquippedItem, PlayerHandler::kEmptyHand);
        for (auto* b :
             {&player->Hand()->ExitDropButton, &player->Hand()->OpenButton, &player->Hand()->EatButton,
              &player->Hand()->UseButton, &player->Hand()->SubmarineRemoteButtons})
            EXPECT_FALSE(Shown(*b)) << c.id;
        EXPECT_FALSE(player->PlayerAnimator->GetBool("IsHolding"));
        game.Step(2);
    }
    player->inBuildZone = false;
}

TEST_F(SinglePlayerHand, TheCarriedModelReachesTheHandOneFrameAfterPickup) {
    PickUp(3);
    ASSERT_TRUE(player->Hand()->helditem);
    GameObject* model = player->Hand()->helditem.Get();
    // Right after the pickup the model is still outside the hand; parent, position and final turn
    // come with the next frame.
    EXPECT_NE(model->transform().Parent(), &player->Hand()->InventorySlotLocation->transform());
    Vector3 e = model->transform().LocalEulerAngles();
    // Adding 360 and taking the remainder maps both -90 and 270 to 270.
    EXPECT_NEAR(std::fmod(e.z + 360.0f, 360.0f), 270.0f, 0.5f) << "item 3 is turned on its side at first";
    game.Step(1);
    EXPECT_EQ(model->transform().Parent(), &player->Hand()->InventorySlotLocation->transform());
    EXPECT_NEAR((model->transform().LocalPosition() - player->Hand()->inventoryslotvector).Magnitude(), 0.0f,
                1e-5f);
    EXPECT_NEAR(model->transform().LocalEulerAngles().x, 90.0f, 0.5f);
    EXPECT_EQ(model->GetComponent<NetworkObject>(), nullptr) << "a plain local object in single player";
}

TEST_F(SinglePlayerHand, SeedPaintBoxAndGoldTravelIntoTheHandAndBackIntoTheWorld) {
    PickUp(ItemsHandler::kSeedPacket, 7);
    // The pickup itself fills the cache, while the model is read only after two frames.
    EXPECT_EQ(player->Hand()->cachedSeedID, 7);
    game.Step(2);
    EXPECT_EQ(player->Hand()->helditem->GetComponent<SeedPacketScript>()->seedfruitID, 7);
    Drop();
    game.Step(1);
    auto packets = DroppedNearby(ItemsHandler::kSeedPacket);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0]->GetComponent<SeedPacketScript>()->seedfruitID, 7);
    EXPECT_EQ(ItemAttributes::ReadFrom(packets[0]->gameObject()).seedID, 7);

    PickUp(0);
    EXPECT_EQ(player->Hand()->cachedSeedID, 7) << "a fruit leaves the seed cache alone";
    Drop();

    PickUp(ItemsHandler::kPaintVial, 0, std::string("PaintBlue"));
    ASSERT_TRUE(player->Hand()->CachedPaintColor);
    EXPECT_EQ(player->Hand()->CachedPaintColor->name, "PaintBlue");
    Drop();
    game.Step(1);
    auto vials = DroppedNearby(ItemsHandler::kPaintVial);
    ASSERT_EQ(vials.size(), 1u);
    EXPECT_EQ(vials[0]->GetComponent<PaintVialScript>()->colormaterialname.Value().ToString(), "PaintBlue");
    EXPECT_EQ(ItemAttributes::ReadFrom(vials[0]->gameObject()).paint,
              std::optional<std::string>("PaintBlue"));
    // The fruit dropped earlier is still lying there and serves as the item without paint.
    EXPECT_EQ(ItemAttributes::ReadFrom(DroppedNearby(0).front()->gameObject()).paint, std::nullopt);

    PickUp(ItemsHandler::kBoxedStructure, 5);
    Drop();
    game.Step(1);
    auto boxes = DroppedNearby(ItemsHandler::kBoxedStructure);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->GetComponent<BoxxedStructureScript>()->StructureID, 5);
    EXPECT_EQ(player->Hand()->cachedStructureID, 5);

    PickUp(12, 0, std::nullopt, true);
    game.Step(2);
    EXPECT_TRUE(player->Hand()->helditem->GetComponent<GoldenFruitHandler>()->LooksGolden());
    Drop();
    // The drop clears the gold flag but leaves the seed and structure numbers: cachedSeedID was
    // still 7 and cachedStructureID still 5 after theirs.
    EXPECT_FALSE(player->Hand()->cachedIsGold);
    game.Step(2);
    auto gold = DroppedNearby(12);
    ASSERT_EQ(gold.size(), 1u);
    EXPECT_TRUE(gold[0]->Isgold) << "copied from the handler on the item's first frame";
    EXPECT_TRUE(gold[0]->goldfruit->LooksGolden());
}

TEST_F(SinglePlayerHand, TakingAWorldItemFillsTheHandAndRemovesIt) {
    GameObject* item = nullptr;
    game.With([&] {
        item = game->Instantiate(ItemsHandler::Instance()->ItemPrefabs[ItemsHandler::kSeedPacket], {1, 1, 1},
                                 Quaternion::Identity());
        item->GetComponent<SeedPacketScript>()->seedfruitID.Set(4);
    });
    game.Step(2);
    // The Ref can be tested after the item is destroyed; the raw pointer can't be used once the
    // item has been taken.
    Ref<GameObject> kept = item;
    game.With([&] { item->GetComponent<ItemScript>()->ClickItem(); });
    game.Step(1);
    EXPECT_FALSE(kept);
    EXPECT_EQ(player->Hand()->EquippedItem, ItemsHandler::kSeedPacket);
    EXPECT_EQ(player->Hand()->cachedSeedID, 4);
}

TEST_F(SinglePlayerHand, DeleteDrivingUnknownIdsOpenBoxAndKey) {
    PickUp(0);
    player->IsDriving = true;
    // Counted rather than assumed zero, so a fruit already lying there doesn't upset the
    // comparison.
    size_t before = DroppedNearby(0).size();
    Drop();
    EXPECT_EQ(player->Hand()->EquippedItem, 0) << "the drop button ends driving instead";
    EXPECT_EQ(DroppedNearby(0).size(), before);
    player->IsDriving = false;

    Ref<GameObject> model = player->Hand()->helditem;
    game.With([&] { player->Hand()->DeleteItem(); });
    game.Step(1);
    EXPECT_EQ(player->Hand()->EquippedItem, PlayerHandler::kEmptyHand);
    EXPECT_FALSE(model);
    // Deleting differs from dropping: the hand empties but nothing appears in the world.
    EXPECT_EQ(DroppedNearby(0).size(), before);

    // 37 and -5 are both refused, and since the hand was empty before them it stays empty.
    PickUp(37);
    PickUp(-5);
    EXPECT_EQ(player->Hand()->EquippedItem, PlayerHandler::kEmptyHand);
    EXPECT_TRUE(game->GetLog().Contains("ignored item id 37"));
    PickUp(28, 0, std::string(200, 'x'));
    EXPECT_EQ(player->Hand()->EquippedItem, PlayerHandler::kEmptyHand) << "an overlong paint name is refused";

    // Starts at -1 so that the 3 below can only have come from the callback.
    int opened = -1;
    player->Hand()->enterBuildModeWith = [&](int s) { opened = s; };
    player->inBuildZone = true;
    PickUp(ItemsHandler::kBoxedStructure, 3);
    game.Step(2);
    game.With([&] { player->Hand()->OpenBox(); });
    EXPECT_EQ(opened, 3);
    // Opening uses the box up, so the hand is empty afterwards without a drop.
    EXPECT_EQ(player->Hand()->EquippedItem, PlayerHandler::kEmptyHand);

    game.With([&] { player->Hand()->SummonKey(); });
    game.Step(1);
    // The key is looked for in the world, within 0.5 of its spawn point, one frame after the call.
    Vector3 spawn = game.Fetcher()->KeySpawnpoint->transform().Position();
    bool found = false;
    for (auto* item : game->FindObjectsOfType<ItemScript>())
        if (item->ItemID == ItemsHandler::kKey && (item->transform().Position() - spawn).Magnitude() < 0.5f)
            found = true;
    EXPECT_TRUE(found);
}

} // namespace
} // namespace bramble
