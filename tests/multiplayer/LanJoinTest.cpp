/*
 * Runs hosts and visitors as separate devices in one process and lets them find each other by
 * beacons on a discovery port picked for each test. Host() opens a game on an embedded relay and
 * returns its code; a visitor then joins by that code, and StepUntil() keeps all devices moving on
 * one thread until the awaited callback or event arrives. Visitors are given a relay address where
 * nothing answers, so a successful join must have gone over the local network. The last test
 * checks the choice between heard games alone, with no sockets.
 */
#include "engine/core/Device.h"
#include "engine/core/Log.h"
#include "engine/net/enet/OnlineServices.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "multiplayer/LanMultiplayerServices.h"
#include "multiplayer/NearbyGamesList.h"
#include "relay/EmbeddedRelay.h"
#include "support/FreeUdpPort.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>
#include <thread>

namespace bramble {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// A device with online services and the local-network services on a test's own discovery port.
struct LanDevice {
    // Without a relay address the device gets an embedded relay and can host; with one it acts as
    // a visitor that falls back to that relay.
    LanDevice(const std::string& name, uint16_t discoveryPort, std::optional<RelayEndpoint> relay)
        : device(test::QuietOptions(dir.Path(), name)) {
        OnlineServicesOptions o;
        o.dataDir = dir.Path();
        o.relay = relay;
        online = &device.AddModule<OnlineServices>(device.GetLog(), o);
        // As in the game: the host's relay takes visitors from whichever address its
        // announcement was heard from (loopback, or this machine's own where broadcasts loop back).
        if (!relay) online->SetLocalRelayFactory(MakeEmbeddedRelayFactory(device.GetLog(), "0.0.0.0", 0));
        LanMultiplayerServices::Options lan;
        // Listening and announcing share one port, so each device hears the others in its test.
        lan.listen.port = lan.beacon.port = discoveryPort;
        lan.beacon.interval = 50ms;
        lan.beacon.extraTargets = {"127.255.255.255"};
        // Spans eight beacon intervals of 50 ms, so a visitor can miss several announcements and
        // still hear the host.
        lan.listenFor = 400ms;
        services = &MultiplayerServices::Install<LanMultiplayerServices>(device, *online, device, lan);
        bool signedIn = false;
        // The result is checked with no frame stepped in between, so the callback has to run
        // before SignIn() returns.
        services->SignIn([&](const ServiceOutcome& o) { signedIn = o.failure == ServiceFailure::None; });
        EXPECT_TRUE(signedIn);
    }
    // The scope makes this device the current one for the frame, which matters because several
    // devices take turns on one thread. Transport events gather in `events` and are not cleared,
    // so Count() covers the whole test.
    void Step() {
        Device::Scope scope(device);
        device.Step(1.0f / 60.0f);
        if (transport) transport->Poll(events);
    }
    size_t Count(TransportEvent::Kind kind) const {
        size_t n = 0;
        for (const auto& e : events) n += e.kind == kind;
        return n;
    }

    // Declared before the device because the constructor hands its path to the device; members are
    // destroyed in reverse order, so the folder also outlives the device and the transport.
    test::TempDir dir;
    Device device;
    OnlineServices* online = nullptr;
    LanMultiplayerServices* services = nullptr;
    std::unique_ptr<Transport> transport;
    std::vector<TransportEvent> events;
};

// The limit is wall time, while each pass moves every device by 1/60 s of game time. The condition
// is asked once more at the end, so one that comes true on the last pass still counts.
template <class F> bool StepUntil(std::vector<LanDevice*> devices, F done, std::chrono::milliseconds limit = 8000ms) {
    auto end = SteadyClock::now() + limit;
    while (!done() && SteadyClock::now() < end) {
        for (LanDevice* d : devices) d->Step();
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

// Hosts on its own relay and returns the code.
std::string Host(LanDevice& host) {
    std::optional<ServiceOutcome> hosted;
    host.services->CreateAllocation(4, [&](const ServiceOutcome& o) { hosted = o; });
    EXPECT_TRUE(StepUntil({&host}, [&] { return hosted.has_value(); }));
    if (!hosted || hosted->failure != ServiceFailure::None) return "";
    // The outcome carries a factory, not a finished transport; true asks for the hosting side
    // here, and the visitor passes false.
    host.transport = hosted->transport(host.device, true);
    std::string error;
    EXPECT_TRUE(host.transport->StartHost(error)) << error;
    EXPECT_TRUE(host.services->Announcing());
    return hosted->joinCode;
}

// Nothing listens here: a visitor that asked this relay could not join.
const RelayEndpoint kNoRelay{"127.0.0.1", 9};

TEST(LanJoinTest, AVisitorJoinsByCodeWithoutAnyRelayRunning) {
    uint16_t port = test::FreeUdpPort();
    LanDevice host("lan-host", port, std::nullopt);
    LanDevice visitor("lan-visitor", port, kNoRelay);
    std::string code = Host(host);
    ASSERT_FALSE(code.empty());

    // The join panel's list shows the game with the host's name.
    ASSERT_TRUE(StepUntil({&host, &visitor}, [&] { return !visitor.services->NearbyGames().empty(); }));
    LanGame nearby = visitor.services->NearbyGames().front();
    EXPECT_EQ(nearby.announcement.code, code);
    EXPECT_EQ(nearby.announcement.name, host.services->HostName());

    // Pressing the game in the list types its code.
    NearbyGamesList* list = nullptr;
    InputField* input = nullptr;
    {
        Device::Scope scope(visitor.device);
        GameObject* panel = visitor.device.CreateObject("JoinPanel");
        input = visitor.device.CreateObject("CodeInput")->AddComponent<InputField>();
        list = panel->AddComponent<NearbyGamesList>();
        list->CodeInput = input;
        list->Rows.emplace_back(visitor.device.CreateObject("Row")->AddComponent<Text>());
    }
    // The list fills itself while the visitor's device is stepped, so row 0 has no code to press
    // before this wait is over.
    ASSERT_TRUE(StepUntil({&host, &visitor}, [&] { return !list->Codes().empty(); }));
    EXPECT_EQ(list->Rows[0]->text, code + "  " + host.services->HostName());
    list->ClickRow(0);
    EXPECT_EQ(input->text, code);

    std::optional<ServiceOutcome> joined;
    visitor.services->JoinAllocation(input->text, [&](const ServiceOutcome& o) { joined = o; });
    ASSERT_TRUE(StepUntil({&host, &visitor}, [&] { return joined.has_value(); }));
    ASSERT_EQ(joined->failure, ServiceFailure::None) << joined->detail;
    visitor.transport = joined->transport(visitor.device, false);
    std::string error;
    ASSERT_TRUE(visitor.transport->StartClient(error)) << error;
    ASSERT_TRUE(StepUntil({&host, &visitor}, [&] { return visitor.Count(TransportEvent::Kind::Connected) >= 1; }));
    EXPECT_TRUE(visitor.device.GetLog().Contains("on the local network"));
}

TEST(LanJoinTest, ACodeNobodyNearbyAnnouncesGoesToTheConfiguredRelay) {
    uint16_t port = test::FreeUdpPort();
    LanDevice visitor("lan-visitor", port, kNoRelay);
    std::optional<ServiceOutcome> joined;
    visitor.services->JoinAllocation("ZZZZZZ", [&](const ServiceOutcome& o) { joined = o; });
    ASSERT_TRUE(StepUntil({&visitor}, [&] { return joined.has_value(); }));
    // With no host announcing the code, the visitor turns to its configured relay, where nothing
    // answers, so the join must fail.
    EXPECT_NE(joined->failure, ServiceFailure::None);
    EXPECT_TRUE(joined->playerMessage.empty());
}

TEST(LanJoinTest, ACodeHeardFromTwoHostsIsRefusedWithAClearMessage) {
    uint16_t port = test::FreeUdpPort();
    LanDevice first("lan-host-1", port, std::nullopt);
    std::string code = Host(first);
    ASSERT_FALSE(code.empty());
    // A second beacon announcing the same code from another hosting.
    LanBeacon::Options o;
    o.port = port;
    o.interval = 50ms;
    o.extraTargets = {"127.255.255.255"};
    LanBeacon impostor(o);
    LanAnnouncement a;
    a.code = code;
    a.name = "Other host";
    a.relayPort = 47999;
    // A different instance marks this as another hosting; with the first host's own instance it
    // would pass for the same game heard twice.
    a.instance.fill(0xee);
    std::string error;
    ASSERT_TRUE(impostor.Start(a, error)) << error;

    LanDevice visitor("lan-visitor", port, kNoRelay);
    std::optional<ServiceOutcome> joined;
    visitor.services->JoinAllocation(code, [&](const ServiceOutcome& r) { joined = r; });
    ASSERT_TRUE(StepUntil({&first, &visitor}, [&] {
        // This beacon belongs to no device, so it sends only when stepped here. The condition is
        // evaluated on each pass, which keeps it announcing while the visitor listens.
        impostor.Step(SteadyClock::now());
        return joined.has_value();
    }));
    EXPECT_EQ(joined->failure, ServiceFailure::RelayError);
    EXPECT_EQ(joined->playerMessage, LanMultiplayerServices::kTwoHostsMessage);
    EXPECT_TRUE(visitor.device.GetLog().Contains("games on the local network use the code"));
}

// One hosting heard over IPv6 and IPv4 (in either order) is joined through its IPv4 sender: the
// relay's connection is IPv4 only.
TEST(LanJoinTest, AHostHeardOverBothFamiliesIsJoinedThroughItsIPv4Sender) {
    // The code is the same in every entry, so only the instance tells hostings apart and only the
    // ipv4 flag decides which sender is usable.
    auto game = [](bool ipv4, const std::string& address, uint8_t instance) {
        LanGame g;
        g.announcement.code = "K7QX12";
        g.announcement.instance.fill(instance);
        g.ipv4 = ipv4;
        g.address = address;
        return g;
    };
    using Kind = LanMultiplayerServices::JoinChoice::Kind;
    struct Case {
        const char* name;
        std::vector<LanGame> heard;
        Kind kind;
        std::string joined;
    };
    // Two entries with instance 1 are one hosting, joined through the IPv4 entry whichever came
    // first. Instances 1 and 2 are two hostings, so none is picked. A hosting heard only over IPv6
    // is treated like none at all and left to the relay.
    const Case cases[] = {
        {"IPv6 first", {game(false, "fe80::1%eth0", 1), game(true, "192.168.1.20", 1)}, Kind::Join, "192.168.1.20"},
        {"IPv4 first", {game(true, "192.168.1.20", 1), game(false, "fe80::1%eth0", 1)}, Kind::Join, "192.168.1.20"},
        {"IPv6 only", {game(false, "fe80::1%eth0", 1)}, Kind::AskRelay, ""},
        {"nobody", {}, Kind::AskRelay, ""},
        {"two hostings", {game(true, "192.168.1.20", 1), game(true, "192.168.1.21", 2)}, Kind::TwoHosts, ""},
    };
    for (const Case& c : cases) {
        auto choice = LanMultiplayerServices::Choose(c.heard);
        EXPECT_EQ(choice.kind, c.kind) << c.name;
        EXPECT_EQ(choice.game ? choice.game->address : "", c.joined) << c.name;
    }
}

} // namespace
} // namespace bramble
