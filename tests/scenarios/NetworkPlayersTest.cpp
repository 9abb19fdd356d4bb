#include "engine/net/NetworkTransform.h"
#include "multiplayer/PlayerSpawner.h"
#include "support/GameScenario.h"
#include <cmath>

namespace bramble {
namespace {

float Across(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// A host and `visitors` visitors in the game scene, each with the player the scene's spawner gave it.
class NetworkPlayers : public ::testing::Test {
protected:
    void Start(int visitors) {
        net_ = std::make_unique<test::NetworkGame>(dir_.Path());
        net_->AddHost();
        for (int i = 0; i < visitors; ++i)
            net_->AddVisitor("visitor" + std::to_string(i + 1));
        net_->StepAll(3);
        net_->StartGame();
        for (int i = 0; i < 200 && !AllHavePlayers(visitors + 1); ++i)
            net_->StepAll();
        ASSERT_TRUE(AllHavePlayers(visitors + 1));
    }
    bool AllHavePlayers(int players) {
        for (int i = 0; i < players; ++i)
            if (!net_->Device(size_t(i)).Player()) return false;
        return true;
    }
    // Where device `on` shows every player, keyed by the owner's client id.
    std::map<uint64_t, Vector3> Seen(size_t on) {
        std::map<uint64_t, Vector3> out;
        for (PlayerHandler* p : net_->Device(on)->FindObjectsOfType<PlayerHandler>(true))
            out[p->OwnerClientId()] = p->transform().Position();
        return out;
    }
    Vector3 SpawnPoint() { return net_->Device(0).Fetcher()->PlayerSpawnpoint->transform().Position(); }

    test::TempDir dir_;
    std::unique_ptr<test::NetworkGame> net_;
};

TEST_F(NetworkPlayers, EachPlayerSpawnsOnAPlaceOfItsOwnAndComesBackToIt) {
    Start(4);
    std::map<uint64_t, Vector3> placed = Seen(0);
    ASSERT_EQ(placed.size(), 5u);
    EXPECT_LT(Across(placed[0], SpawnPoint()), 0.01f) << "the host's own player takes the spawn point itself";
    for (auto& [a, at] : placed) {
        EXPECT_LT(Across(at, SpawnPoint()), 2.5f) << "client " << a << " is at the spawn point";
        for (auto& [b, other] : placed)
            if (a < b) EXPECT_GT(Across(at, other), 1.5f) << "clients " << a << " and " << b << " share a place";
    }

    // After the loading screens have sent everyone to the spawn point, each stands where it was put.
    net_->StepAll(120);
    for (size_t d = 0; d < 5; ++d) {
        std::map<uint64_t, Vector3> seen = Seen(d);
        ASSERT_EQ(seen.size(), 5u) << "device " << d;
        for (auto& [id, at] : seen)
            EXPECT_LT(Across(at, placed[id]), 0.05f) << "client " << id << " on device " << d;
    }

    // A visitor that falls in the water comes back to its own place, not onto the host.
    test::GameDevice& visitor = net_->Device(2);
    uint64_t id = visitor.Player()->OwnerClientId();
    visitor.With([&] {
        visitor.Player()->transform().SetPosition({30, 0.3f, 30});
        visitor.Player()->Drown();
    });
    net_->StepAll(30);
    EXPECT_LT(Across(Seen(0)[id], placed[id]), 0.05f);
}

TEST_F(NetworkPlayers, APlaceIsFreeAgainOnceItsPlayerHasWalkedOff) {
    Start(1);
    PlayerSpawner* spawner = net_->Device(0)->FindObjectOfType<PlayerSpawner>();
    ASSERT_NE(spawner, nullptr);
    ASSERT_GE(spawner->SpawnPlaces.size(), 5u);
    auto place = [&](size_t i) { return spawner->SpawnPlaces[i]->transform().Position(); };
    auto free = [&] { return net_->Device(0).With([&] { return spawner->FreePlace(); }); };
    ASSERT_TRUE(free());
    EXPECT_LT(Across(*free(), place(2)), 0.01f) << "the host and the visitor stand on the first two";

    test::GameDevice& visitor = net_->Device(1);
    visitor.With([&] { visitor.Player()->transform().SetPosition(place(1) + Vector3{0, 0, 6}); });
    net_->StepAll(10);
    ASSERT_TRUE(free());
    EXPECT_LT(Across(*free(), place(1)), 0.01f);
}

// The owner's device moves its player; the host takes those moves from the owner only and passes
// them on, so every device sees the walk. A move of someone else's player is refused and logged.
TEST_F(NetworkPlayers, AVisitorMovesItsOwnPlayerForEveryoneAndNobodyElseCan) {
    Start(2);
    net_->StepAll(60);
    test::GameDevice& walker = net_->Device(1);
    PlayerHandler* mine = walker.Player();
    uint64_t id = mine->OwnerClientId();
    ASSERT_EQ(mine->GetComponent<NetworkTransform>()->authority, NetworkTransform::Authority::Owner);
    const Vector3 there = SpawnPoint() + Vector3{4, 0, 5};
    walker.With([&] { mine->transform().SetPosition(there); });
    net_->StepAll(60);
    for (size_t d = 0; d < 3; ++d)
        EXPECT_LT(Across(Seen(d)[id], there), 0.05f) << "device " << d;

    // The other visitor forges a move of the walker's player.
    uint64_t objectId = mine->GetComponent<NetworkObject>()->NetworkObjectId();
    net_->Device(2).With([&] {
        TransformStateMsg forged;
        forged.objectId = objectId;
        forged.flags = TransformStateMsg::kPosition | TransformStateMsg::kTeleport;
        forged.position = {-30, 0, -30};
        net_->Manager(2).SendTransform(forged);
    });
    net_->StepAll(30);
    EXPECT_TRUE(net_->Device(0)->GetLog().Contains("it has no authority over it"));
    for (size_t d = 0; d < 3; ++d)
        EXPECT_LT(Across(Seen(d)[id], there), 0.05f) << "device " << d << " took the forged move";
}

} // namespace
} // namespace bramble
