/*
 * Sets up a host and a visitor through InstallOnlineServices and takes them as far as a connection
 * between their transports. The host comes first, because its relay runs only after an allocation
 * and the visitor's setup needs that relay's port. The step helper drives both devices, while the
 * transports are polled by the conditions passed to it.
 */
#include "relay/OnlineSetup.h"
#include "RelayWorld.h"
#include "support/TestDevice.h"

namespace bramble {
namespace {

// Two game devices on one machine, the way the app sets them up: the host runs the relay itself,
// the visitor is pointed at it. Stepping the devices is all it takes.
TEST(OnlineSetupTest, DevicesSetUpAsTheAppDoesHostAndJoin) {
    // Separate directories give each device an identity file of its own, which the comparison of
    // public keys further down relies on.
    test::TempDir hostDir, visitorDir;
    Device host(test::QuietOptions(hostDir.Path(), "host"));
    Device visitor(test::QuietOptions(visitorDir.Path(), "visitor"));
    OnlineSetup hostSetup;
    hostSetup.embeddedPort = 0; // tests never take the game's fixed port
    OnlineServices& hostOnline = InstallOnlineServices(host, hostSetup);
    // Installing again must hand back the services already there, not a second set.
    EXPECT_EQ(&InstallOnlineServices(host, hostSetup), &hostOnline);
    ASSERT_EQ(hostOnline.Initialize(), OnlineError::None);
    ASSERT_EQ(hostOnline.SignIn(), OnlineError::None);
    EXPECT_TRUE(std::filesystem::exists(hostDir.Path() / DeviceIdentity::kFileName));

    auto step = [&](auto done) {
        // At most 2000 rounds: about 33 s of device time at 1/60 s each, but only a second or so
        // of real time spent in the pauses.
        for (int i = 0; i < 2000 && !done(); ++i) {
            host.Step(1.0f / 60);
            visitor.Step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    };
    auto alloc = hostOnline.CreateAllocation(4);
    ASSERT_TRUE(step([&] { return alloc->done; }));
    ASSERT_EQ(alloc->error, OnlineError::None) << OnlineErrorName(alloc->error);
    ASSERT_NE(hostOnline.RunningLocalRelay(), nullptr);

    OnlineSetup visitorSetup;
    visitorSetup.relay = RelayEndpoint{"127.0.0.1", hostOnline.RunningLocalRelay()->Port()};
    OnlineServices& visitorOnline = InstallOnlineServices(visitor, visitorSetup);
    ASSERT_EQ(visitorOnline.Initialize(), OnlineError::None);
    ASSERT_EQ(visitorOnline.SignIn(), OnlineError::None);
    EXPECT_NE(visitorOnline.Identity()->PublicKey(), hostOnline.Identity()->PublicKey());

    // Declared after the devices, so the transports are destroyed before the devices whose
    // services made them.
    auto hostTransport = hostOnline.CreateHostTransport(alloc->value);
    std::string error;
    ASSERT_TRUE(hostTransport->StartHost(error)) << error;
    std::vector<TransportEvent> hostEvents, visitorEvents;
    // The test owns this transport, so the condition itself has to poll it in each round.
    ASSERT_TRUE(step([&] {
        hostTransport->Poll(hostEvents);
        return hostTransport->GetState() == RelayTransport::State::Ready;
    }));
    auto join = visitorOnline.JoinAllocationByCode(alloc->value.joinCode);
    ASSERT_TRUE(step([&] { return join->done; }));
    ASSERT_EQ(join->error, OnlineError::None) << OnlineErrorName(join->error);
    auto visitorTransport = visitorOnline.CreateClientTransport(join->value);
    ASSERT_TRUE(visitorTransport->StartClient(error)) << error;
    ASSERT_TRUE(step([&] {
        hostTransport->Poll(hostEvents);
        visitorTransport->Poll(visitorEvents);
        return !hostEvents.empty() && !visitorEvents.empty();
    }));
    // hostEvents is not cleared between the waits, so its first entry is the first event since
    // StartHost, and that must be the visitor arriving.
    EXPECT_EQ(hostEvents[0].kind, TransportEvent::Kind::Connected);
    EXPECT_EQ(visitorEvents[0].kind, TransportEvent::Kind::Connected);
}

} // namespace
} // namespace bramble
