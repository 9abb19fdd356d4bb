/*
 * Plays a short session in which the host's own online services start the relay: allocation, join
 * by code, one message, and the host leaving. The relay's port is known only once the allocation
 * is done, so the visitor is created after that. Progress comes from pollUntil, which polls just
 * the devices it is handed.
 */
#include "relay/EmbeddedRelay.h"
#include "RelayWorld.h"

namespace bramble {
namespace {

using Kind = TransportEvent::Kind;

// Hosting without a configured relay runs one inside the host; nothing else is stepped here, so
// this also shows the host's own polling keeps the relay going.
TEST(EmbeddedRelayTest, HostWithoutARelayServesItsVisitorsItself) {
    auto host = std::make_unique<NetDevice>(std::nullopt, "embedded-host");
    // The error is read straight from the returned operation, so it has to be set before any
    // polling.
    EXPECT_EQ(host->online->CreateAllocation(4)->error, OnlineError::NoRelay) << "no factory yet";
    host->online->Poll();

    // Port 0 lets the system pick a free port, which is read back from the running relay below.
    host->online->SetLocalRelayFactory(MakeEmbeddedRelayFactory(host->log, "127.0.0.1", 0));
    auto f = host->online->CreateAllocation(4);
    // One deadline for the whole test: all the waits together share these four seconds.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    auto pollUntil = [&](auto done, std::vector<NetDevice*> devices) {
        // The caller lists the devices because they do not all exist throughout: the visitor is
        // missing at first and the host at the end.
        while (!done() && std::chrono::steady_clock::now() < end) {
            for (auto* d : devices)
                d->Poll();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return done();
    };
    ASSERT_TRUE(pollUntil([&] { return f->done; }, {host.get()}));
    ASSERT_EQ(f->error, OnlineError::None) << OnlineErrorName(f->error);
    ASSERT_NE(host->online->RunningLocalRelay(), nullptr);
    const uint16_t port = host->online->RunningLocalRelay()->Port();
    host->transport = host->online->CreateHostTransport(f->value);
    std::string error;
    ASSERT_TRUE(host->transport->StartHost(error)) << error;

    auto visitor = std::make_unique<NetDevice>(RelayEndpoint{"127.0.0.1", port}, "embedded-visitor");
    // The join code is used only after the host's transport is Ready.
    ASSERT_TRUE(
        pollUntil([&] { return host->transport->GetState() == RelayTransport::State::Ready; }, {host.get()}));
    auto j = visitor->online->JoinAllocationByCode(f->value.joinCode);
    ASSERT_TRUE(pollUntil([&] { return j->done; }, {host.get(), visitor.get()}));
    ASSERT_EQ(j->error, OnlineError::None) << OnlineErrorName(j->error);
    visitor->transport = visitor->online->CreateClientTransport(j->value);
    ASSERT_TRUE(visitor->transport->StartClient(error)) << error;
    ASSERT_TRUE(pollUntil([&] { return visitor->Count(Kind::Connected, kHostPeer) == 1; },
                          {host.get(), visitor.get()}));
    visitor->SendText(kHostPeer, "hi");
    ASSERT_TRUE(pollUntil([&] { return host->Texts().size() == 1; }, {host.get(), visitor.get()}));
    EXPECT_EQ(host->Texts()[0], "hi");

    // The host closing its game takes the relay down with it; the visitor is told.
    host.reset();
    // Only the visitor may be polled now, as host no longer points to a device.
    ASSERT_TRUE(
        pollUntil([&] { return visitor->Count(Kind::Disconnected, kHostPeer) == 1; }, {visitor.get()}));
}

} // namespace
} // namespace bramble
