/*
 * Runs a host and two visitors through a whole game session on real ENet, with their traffic
 * passing through a relay in the same process. Host creates an allocation and leaves its join code
 * in the fixture, and Join turns that code into a client transport, so Host has to come first. The
 * test thread itself steps the relay and the devices, so anything that needs network traffic is
 * waited for with StepUntil.
 */
#include "engine/net/NetTestRig.h"
#include "engine/net/enet/OnlineServices.h"
#include "relay/RelayServer.h"
#include <chrono>
#include <thread>

namespace bramble {
namespace {

using nettest::NetRig;
using nettest::TestPot;

// The connection manager on real ENet through a relay on loopback: the same game session the
// in-memory tests run, with the relay transport underneath.
class ConnectionManagerOverRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        relayLog.SetEcho(false);
        std::string error;
        // Has to come before the first call of Online, which reads the relay's port. A fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_TRUE(relay.Start(error)) << error;
    }
    OnlineServices& Online(size_t device) {
        Device& d = rig.D(device);
        // Made on first use and found again afterwards, so the transport factories reach the same
        // signed-in instance later on.
        if (auto* o = d.GetModule<OnlineServices>()) return *o;
        OnlineServicesOptions o;
        o.dataDir = d.Data().Path();
        o.relay = RelayEndpoint{"127.0.0.1", relay.Port()};
        auto& online = d.AddModule<OnlineServices>(d.GetLog(), o);
        // EXPECT and not ASSERT, because the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(online.Initialize(), OnlineError::None);
        EXPECT_EQ(online.SignIn(), OnlineError::None);
        return online;
    }
    // Frames of every device with the relay stepped in between, in real time.
    template <class F> bool StepUntil(F done, int maxFrames = 600) {
        // The pause gives the sockets time to deliver: 600 frames of at least 500 microseconds
        // make 0.3 s or more before giving up.
        for (int i = 0; i < maxFrames; ++i) {
            relay.Step(0);
            rig.Step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }
    void Host(size_t device) {
        auto f = Online(device).CreateAllocation(4);
        ASSERT_TRUE(StepUntil([&] { return f->done; }));
        ASSERT_EQ(f->error, OnlineError::None);
        code = f->value.joinCode;
        // The allocation is captured by value, since f is gone once Host returns while the factory
        // stays with the manager.
        rig.M(device).transportFactory = [this, device, a = f->value](Device&, bool) {
            return std::unique_ptr<Transport>(Online(device).CreateHostTransport(a));
        };
        ASSERT_TRUE(rig.M(device).StartHost());
    }
    void Join(size_t device) {
        auto f = Online(device).JoinAllocationByCode(code);
        ASSERT_TRUE(StepUntil([&] { return f->done; }));
        ASSERT_EQ(f->error, OnlineError::None) << OnlineErrorName(f->error);
        rig.M(device).transportFactory = [this, device, a = f->value](Device&, bool) {
            return std::unique_ptr<Transport>(Online(device).CreateClientTransport(a));
        };
        ASSERT_TRUE(rig.M(device).StartClient());
    }

    // The order matters on the way out: the devices in rig are destroyed before the relay, and the
    // relay before the log it was given.
    Log relayLog;
    RelayServer relay{relayLog, RelayServerOptions{}};
    NetRig rig;
    std::string code;
};

TEST_F(ConnectionManagerOverRelayTest, VisitorsJoinByCodeAndSeeTheHostsWorld) {
    rig.AddDevice("host");
    rig.AddDevice("v1");
    rig.AddDevice("v2");
    Host(0);
    Join(1);
    Join(2);
    ASSERT_TRUE(StepUntil([&] { return rig.M(1).IsConnectedClient() && rig.M(2).IsConnectedClient(); }));
    // The host is counted as a client too, so two visitors make three.
    EXPECT_EQ(rig.M(0).ConnectedClientsIds().size(), 3u);

    NetworkObject* pot = rig.SpawnPot(7);
    const uint64_t id = pot->NetworkObjectId();
    pot->gameObject().GetComponent<TestPot>()->Paint = FixedString128("Moss Green");
    ASSERT_TRUE(StepUntil([&] {
        auto* a = rig.Find<TestPot>(1, id);
        auto* b = rig.Find<TestPot>(2, id);
        return a && b && a->Paint.Value().View() == "Moss Green" && b->Paint.Value().View() == "Moss Green";
    }));
    // No further wait: the 7 given at the spawn has to be there by the time the later Paint change
    // is seen.
    EXPECT_EQ(rig.Find<TestPot>(2, id)->FruitID.Value(), 7);

    // A visitor's call reaches the host through the relay, with the visitor's client id.
    TestPot* remote = rig.Find<TestPot>(1, id);
    {
        Device::Scope scope(rig.D(1));
        remote->poke();
    }
    TestPot* hostPot = pot->gameObject().GetComponent<TestPot>();
    ASSERT_TRUE(StepUntil([&] { return hostPot->harvests == 1; }));
    EXPECT_EQ(hostPot->lastSender, rig.M(1).LocalClientId());

    rig.M(0).Shutdown();
    ASSERT_TRUE(StepUntil([&] { return !rig.M(1).IsConnectedClient() && !rig.M(2).IsConnectedClient(); }));
    // Once both visitors have noticed the shutdown, the relay must already have let go of the
    // allocation.
    EXPECT_EQ(relay.AllocationCount(), 0u);
}

} // namespace
} // namespace bramble
