/*
 * Runs a host and one visitor together and follows a client player that the visitor owns. The
 * fixture registers a hand-built template on both devices, has the host spawn it for the visitor,
 * then finds the two copies of that one network object. The tests drive the visitor's copy through
 * its joystick vector or direct calls, step both devices, and read the host's copy, the call
 * counters and the money to see what crossed the network. Lookups such as PlayerHandler::Instance
 * run inside a device's With, so that they resolve to that device.
 */
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "farming/ItemsHandler.h"
#include "player/ClientCameraScript.h"
#include "player/ClientPlayerScript.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "support/GameScenario.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Layer 20 blocks the view while walking and 21 while driving; a wall on only one of them shows
// which mask the camera used.
constexpr int kProbeLayer = 20;

// A player object that carries the client player variant with its own camera, hand anchor and
// buttons, and a joystick whose vector the test sets (the component itself stays off).
void RegisterClientPlayer(Device& d) {
    d.Content().RegisterTemplate("ClientPlayerProbe", [](GameObject& root) {
        Device& dev = root.device();
        root.AddComponent<NetworkObject>();
        root.AddComponent<NetworkTransform>()->authority = NetworkTransform::Authority::Owner;
        auto* body = root.AddComponent<CharacterController>();
        // Half the height, 0.9, is also the centre's height, so the capsule's lower end sits at
        // the object's origin.
        body->height = 1.8f;
        body->radius = 0.4f;
        body->center = {0, 0.9f, 0};
        auto* player = root.AddComponent<ClientPlayerScript>();
        GameObject* hand = dev.CreateObject("Hand", &root.transform());
        hand->transform().SetLocalPosition({0.4f, 1.0f, 0.3f});
        player->InventorySlotLocation = hand;
        player->inventoryslotvector = {0, 0.1f, 0.2f};
        GameObject* stick = dev.CreateObject("Stick", &root.transform());
        player->joystick = stick->AddComponent<JoystickScript>();
        player->joystick->SetEnabled(false);
        // The array holds addresses of the player's members, so the loop fills the members
        // themselves. Starting inactive lets a test see a button being turned on.
        for (auto* button : {&player->ExitDropButton, &player->OpenButton, &player->EatButton,
                             &player->UseButton, &player->SubmarineRemoteButtons}) {
            *button = dev.CreateObject("HandButton", &root.transform());
            (*button)->SetActive(false);
        }
        GameObject* cam = dev.CreateObject("ClientCamera", &root.transform());
        player->associatedcamera = cam->AddComponent<Camera>();
        auto* orbit = cam->AddComponent<ClientCameraScript>();
        orbit->associatedPlayer = player;
        orbit->target = &root;
        // This offset has length sqrt(0 + 1 + 16), about 4.12, which the camera test expects as
        // its starting distance.
        orbit->offset = {0, 1, -4};
        orbit->collisionLayers = LayerMask::Of(kProbeLayer);
        orbit->drivingcollisionLayers = LayerMask::Of(kProbeLayer + 1);
    });
}

class ClientPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        net_ = std::make_unique<test::NetworkGame>(dir_.Path());
        std::vector<test::GameDevice*> devices = net_->AddHostAndVisitors(1);
        // Both devices need the template before they join, since the object the host spawns has to
        // be built on the visitor as well.
        for (test::GameDevice* d : devices)
            d->With([&] { RegisterClientPlayer(d->device()); });
        host_ = devices[0];
        visitor_ = devices[1];
        ASSERT_TRUE(net_->PlayTogether());
        uint64_t visitorId = net_->Manager(1).LocalClientId();
        // The network id is carried out of the host because it names the object on both devices; a
        // pointer to the host's copy is no help in finding the visitor's.
        uint64_t id = host_->With([&] {
            GameObject* probe = host_->device().Instantiate("ClientPlayerProbe", {6, 8, -6}, Quaternion::Identity());
            auto* identity = probe->GetComponent<NetworkObject>();
            identity->SpawnWithOwnership(visitorId);
            return identity->NetworkObjectId();
        });
        for (int i = 0; i < 200 && !(onVisitor_ = Find(*visitor_, id)); ++i)
            net_->StepAll();
        ASSERT_NE(onVisitor_, nullptr) << "the visitor never saw its client player";
        onHost_ = Find(*host_, id);
        ASSERT_NE(onHost_, nullptr);
        // Let it fall onto the island.
        net_->StepAll(120);
        ASSERT_TRUE(onVisitor_->isGrounded) << "the client player never landed";
    }
    // Ends the game before the fixture's members go, while dir_ still exists. The raw pointers
    // below point into that game and can't be used afterwards.
    void TearDown() override { net_.reset(); }

    // Goes through the given device's own NetworkManager, so the same id yields a different copy
    // on each device. Null covers a device without a manager, an id not spawned there yet and an
    // object without the component, which lets SetUp poll with it.
    static ClientPlayerScript* Find(test::GameDevice& d, uint64_t id) {
        NetworkManager* m = d.With([&] { return d->FindObjectOfType<NetworkManager>(true); });
        NetworkObject* o = m ? m->FindSpawnedObject(id) : nullptr;
        return o ? o->gameObject().GetComponent<ClientPlayerScript>() : nullptr;
    }
    // The count is a running total, so tests compare it with a value taken beforehand.
    uint64_t CallsSent(int device) { return net_->Manager(device).GetStats().callsSent; }
    size_t SpawnedOnHost() { return net_->Manager(0).SpawnedObjects().size(); }

    test::TempDir dir_;
    std::unique_ptr<test::NetworkGame> net_;
    test::GameDevice* host_ = nullptr;
    test::GameDevice* visitor_ = nullptr;
    // Two copies of one network object, both belonging to the game in net_.
    ClientPlayerScript* onVisitor_ = nullptr;
    ClientPlayerScript* onHost_ = nullptr;
};

TEST_F(ClientPlayer, TheOwnersCopyRunsAndTheOtherDevicesCopyGivesUpItsCameraAndStaysIdle) {
    EXPECT_TRUE(onVisitor_->Enabled());
    EXPECT_TRUE(onVisitor_->associatedcamera) << "the owner keeps its camera";
    EXPECT_FALSE(onHost_->Enabled());
    EXPECT_FALSE(onHost_->associatedcamera) << "the host's copy of the visitor's camera is gone";
    EXPECT_FALSE(onHost_->characterController) << "nothing of the component ran on the host's copy";
    // It is not the device's player: the visitor's own player stays the instance.
    EXPECT_EQ(visitor_->Player(), visitor_->With([] { return PlayerHandler::Instance(); }));
    EXPECT_NE(visitor_->Player(), nullptr);

    // A pickup called on the host's copy does nothing there.
    host_->With([&] { onHost_->PickUpItem(ItemsHandler::kFirstFruit, 0, nullptr, false); });
    EXPECT_EQ(onHost_->EquippedItem, ClientPlayerScript::kEmptyHand);
    EXPECT_FALSE(onHost_->helditem);
}

TEST_F(ClientPlayer, WalksLaunchesAndCarriesOnItsOwnersDeviceWithoutRemoteCallsOrMoney) {
    // Taken after SetUp, so the calls and spawns of joining don't count against the checks at the
    // end.
    double visitorMoney = visitor_->Player()->Money;
    double hostMoney = host_->Player()->Money;
    uint64_t visitorCalls = CallsSent(1), hostCalls = CallsSent(0);
    size_t spawned = SpawnedOnHost();
    Transform& body = onVisitor_->transform();

    // Walking: the stick moves it across the ground and turns it the way it goes.
    Vector3 start = body.Position();
    onVisitor_->joystick->joystickvector = {1, 0};
    net_->StepAll(60);
    onVisitor_->joystick->joystickvector = {};
    Vector3 walked = body.Position() - start;
    walked.y = 0;
    // Sixty frames at speed 10 would cover 10 m; the lower bound leaves room for losses on the
    // way.
    EXPECT_GT(walked.Magnitude(), 4.0f) << "a second at speed 10 walks several metres";
    EXPECT_LT(walked.Magnitude(), 11.0f);
    EXPECT_GT(Vector3::Dot(body.Forward(), walked.Normalized()), 0.9f);
    // The host sees it walk through the replicated transform.
    Vector3 seen = onHost_->transform().Position() - start;
    seen.y = 0;
    EXPECT_GT(seen.Magnitude(), 4.0f);

    // Launching: up at once even from the ground, gravity brings it back.
    net_->StepAll(30);
    float ground = body.Position().y;
    visitor_->With([&] { onVisitor_->LaunchPlayer(40); });
    // Twenty frames catch it still in the air; the 300 after that, five seconds, give it time to
    // land.
    net_->StepAll(20);
    EXPECT_GT(body.Position().y, ground + 5.0f);
    net_->StepAll(300);
    EXPECT_NEAR(body.Position().y, ground, 0.5f);
    EXPECT_FALSE(onVisitor_->isLaunched);

    // Carrying: the model sits in the hand at once, turned per item, on this device only.
    struct Case {
        int item;
        Vector3 euler;
    } cases[] = {{ItemsHandler::kTurnedInHand, {0, 0, -90}}, {ItemsHandler::kFirstFruit, {90, 0, 0}}};
    // No drop comes between the two passes, so the second pickup has to replace the first model.
    // No frame runs before the checks either, which is what shows that the model reaches the hand
    // within the call.
    for (const Case& c : cases) {
        visitor_->With([&] { onVisitor_->PickUpItem(c.item, 0, nullptr, false); });
        ASSERT_TRUE(onVisitor_->helditem) << "item " << c.item;
        Transform& model = onVisitor_->helditem->transform();
        EXPECT_EQ(model.Parent(), &onVisitor_->InventorySlotLocation->transform());
        EXPECT_NEAR(Vector3::Distance(model.LocalPosition(), onVisitor_->inventoryslotvector), 0, 1e-5f);
        // Compared as an angle between rotations, since different Euler triples can describe the
        // same one.
        EXPECT_LT(Quaternion::Angle(model.LocalRotation(), Quaternion::Euler(c.euler)), 0.1f);
        EXPECT_EQ(onVisitor_->EquippedItem, c.item);
        EXPECT_FALSE(onVisitor_->helditem->GetComponent<NetworkObject>()) << "the model is local";
        EXPECT_TRUE(onVisitor_->ExitDropButton->ActiveSelf());
    }
    // One hand, one model: the first one went.
    net_->StepAll(1);
    EXPECT_EQ(onVisitor_->InventorySlotLocation->transform().ChildCount(), 1);

    // Dropping leaves a local world item in front; the host never hears of it.
    Ref<GameObject> carried = onVisitor_->helditem;
    visitor_->With([&] { onVisitor_->DropItem(); });
    net_->StepAll(2);
    // A Ref turns false once its object is destroyed, so this shows the model itself went and not
    // just that helditem was cleared.
    EXPECT_FALSE(carried) << "the carried model goes with the drop";
    EXPECT_EQ(onVisitor_->EquippedItem, ClientPlayerScript::kEmptyHand);
    EXPECT_FALSE(onVisitor_->ExitDropButton->ActiveSelf());

    // Deleting empties the hand the same way.
    visitor_->With([&] { onVisitor_->PickUpItem(ItemsHandler::kFirstFruit, 0, nullptr, false); });
    carried = onVisitor_->helditem;
    visitor_->With([&] { onVisitor_->DeleteItem(); });
    net_->StepAll(2);
    EXPECT_FALSE(carried);
    EXPECT_EQ(onVisitor_->EquippedItem, ClientPlayerScript::kEmptyHand);

    // While driving the drop button does nothing.
    visitor_->With([&] { onVisitor_->PickUpItem(ItemsHandler::kFirstFruit, 0, nullptr, false); });
    onVisitor_->IsDriving = true;
    visitor_->With([&] { onVisitor_->DropItem(); });
    EXPECT_EQ(onVisitor_->EquippedItem, ItemsHandler::kFirstFruit);
    onVisitor_->IsDriving = false;

    // Extra frames give a delayed call or spawn time to show up in the totals.
    net_->StepAll(10);
    EXPECT_EQ(CallsSent(1), visitorCalls) << "the visitor sent remote calls";
    EXPECT_EQ(CallsSent(0), hostCalls) << "the host sent remote calls for it";
    EXPECT_EQ(SpawnedOnHost(), spawned) << "something of the hand reached the network";
    EXPECT_EQ(visitor_->Player()->Money, visitorMoney);
    EXPECT_EQ(host_->Player()->Money, hostMoney);
    // The same pickup through the visitor's own player hand is a remote call, and is counted.
    visitor_->With([&] { visitor_->Player()->Hand()->PickUpItem(ItemsHandler::kFirstFruit, 0, std::nullopt, false); });
    // Proves that the counter does move, so the equal counts above mean something.
    EXPECT_EQ(CallsSent(1), visitorCalls + 1);
}

TEST_F(ClientPlayer, ItsCameraTakesTheDrivingFlagFromItsPlayerAndMakesOneCollisionPass) {
    auto* orbit = onVisitor_->associatedcamera->GetComponent<ClientCameraScript>();
    ASSERT_NE(orbit, nullptr);
    ASSERT_NEAR(orbit->desiredDistance, std::sqrt(17.0f), 1e-3f);
    // A wall on the walking layer halfway along the camera's line, and nothing on the driving one.
    GameObject* wall = visitor_->With([&] {
        Vector3 target = orbit->target->transform().Position();
        Vector3 dir = (orbit->transform().Position() - target).Normalized();
        GameObject* w = visitor_->device().CreateObject("ProbeWall");
        w->SetLayer(kProbeLayer);
        w->transform().SetPositionAndRotation(target + dir * 2.0f, Quaternion::LookRotation(dir));
        w->AddComponent<BoxCollider>()->SetSize({6, 6, 0.1f});
        return w;
    });
    ASSERT_NE(wall, nullptr);
    net_->StepAll(5);
    // The wall's centre is at 2.0, its near face at 1.95, and the camera keeps 0.2 in front of
    // that: 1.75.
    EXPECT_NEAR(orbit->currentDistance, 2.0f - 0.05f - 0.2f, 0.1f) << "walking: the wall pulls the camera in";
    // Set on the player and not on the camera, which has to read it through associatedPlayer.
    onVisitor_->IsDriving = true;
    net_->StepAll(120);
    EXPECT_NEAR(orbit->currentDistance, orbit->desiredDistance, 0.05f)
        << "driving: only the driving layers block, and the camera goes back out";
    onVisitor_->IsDriving = false;
    net_->StepAll(5);
    EXPECT_LT(orbit->currentDistance, 2.0f);
}

} // namespace
} // namespace bramble
