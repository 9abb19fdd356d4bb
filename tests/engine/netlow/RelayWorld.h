/*
 * Runs relay servers and simulated devices in one process, so that tests can play complete host
 * and join exchanges over loopback. StartRelay has to come before AddDevice, since a device is
 * given the endpoint when it is built. RunUntil then steps relays and devices in turn until a
 * condition holds, and the helpers for hosting and joining wait through it. Host returns the join
 * code that Join takes, and transport events gather in each device, where Count and Texts read
 * them.
 */
#pragma once
#include "support/TestDevice.h"
#include "engine/core/Log.h"
#include "engine/net/enet/DeviceIdentity.h"
#include "engine/net/enet/OnlineServices.h"
#include "relay/RelayServer.h"
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace bramble {

// One simulated device: its own data folder, log, online services and (once hosting or joined) a
// relay transport whose events are collected.
struct NetDevice {
    NetDevice(std::optional<RelayEndpoint> relay, const std::string& name,
              std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
        log.SetEcho(false);
        log.SetPrefix(name + ": ");
        OnlineServicesOptions o;
        o.dataDir = dir.Path();
        o.relay = relay;
        o.requestTimeout = timeout;
        online = std::make_unique<OnlineServices>(log, o);
        // Fatal gtest assertions cannot be used in a constructor, so a failed start is recorded
        // and construction goes on.
        EXPECT_EQ(online->Initialize(), OnlineError::None);
        EXPECT_EQ(online->SignIn(), OnlineError::None);
    }
    void Poll() {
        online->Poll();
        if (transport) transport->Poll(events);
    }
    // Counts over the whole history, because Poll only adds events; without a peer, events from
    // all peers count.
    size_t Count(TransportEvent::Kind kind, std::optional<PeerId> peer = std::nullopt) const {
        size_t n = 0;
        for (const auto& e : events)
            if (e.kind == kind && (!peer || e.peer == *peer)) ++n;
        return n;
    }
    std::vector<std::string> Texts(std::optional<PeerId> from = std::nullopt) const {
        std::vector<std::string> out;
        for (const auto& e : events)
            if (e.kind == TransportEvent::Kind::Data && (!from || e.peer == *from))
                out.emplace_back(e.data.begin(), e.data.end());
        return out;
    }
    void SendText(PeerId peer, const std::string& text) {
        // Needs a transport, so Host or Join must have run on this device first.
        transport->Send(peer, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }

    // Members are destroyed in reverse order: the transport goes before the services that made it,
    // then the log, and the folder last.
    test::TempDir dir;
    Log log;
    std::unique_ptr<OnlineServices> online;
    std::unique_ptr<RelayTransport> transport;
    std::vector<TransportEvent> events;
};

// A relay on a free loopback port and the devices that use it, all stepped in turn on this thread.
class RelayWorld : public ::testing::Test {
protected:
    void StartRelay(RelayServerOptions o = {}) {
        relayLog.SetEcho(false);
        o.bindAddress = "127.0.0.1";
        o.port = 0;
        // The relay reads nowMs at each call, so a test moves time by assigning it. fakeClock must
        // be set before StartRelay to have an effect.
        if (fakeClock) o.nowMs = [this] { return nowMs; };
        relay = std::make_unique<RelayServer>(relayLog, o);
        std::string error;
        ASSERT_TRUE(relay->Start(error)) << error;
        // Port 0 let the system choose, so the real port is known only after Start.
        endpoint = RelayEndpoint{"127.0.0.1", relay->Port()};
    }
    NetDevice& AddDevice(const std::string& name,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(3000),
                         std::optional<RelayEndpoint> via = std::nullopt) {
        // Devices are held by pointer so that references handed out earlier stay valid when the
        // vector grows.
        devices.push_back(std::make_unique<NetDevice>(via ? *via : endpoint, name, timeout));
        return *devices.back();
    }
    void StepAll() {
        if (relay) relay->Step(0);
        for (auto& r : moreRelays)
            r->Step(0);
        for (auto& d : devices)
            d->Poll();
    }
    // The limit is real time even when the relay runs on the fake clock.
    template <class F> bool RunUntil(F done, int timeoutMs = 4000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            StepAll();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        // One last check covers a condition that came true during the final sleep.
        return done();
    }
    // Steps everything for a while so that whatever is in flight arrives.
    void Settle(int ms = 150) {
        RunUntil([] { return false; }, ms);
    }

    // Creates an allocation and starts hosting on it; returns the join code.
    std::string Host(NetDevice& host, int connections = 4) {
        auto f = host.online->CreateAllocation(connections);
        EXPECT_TRUE(RunUntil([&] { return f->done; }));
        EXPECT_EQ(f->error, OnlineError::None) << OnlineErrorName(f->error);
        host.transport = host.online->CreateHostTransport(f->value);
        std::string error;
        EXPECT_TRUE(host.transport->StartHost(error)) << error;
        EXPECT_TRUE(RunUntil([&] { return host.transport->GetState() == RelayTransport::State::Ready; }));
        return f->value.joinCode;
    }
    OnlineError JoinOnly(NetDevice& visitor, const std::string& code, JoinAllocation* out = nullptr) {
        auto f = visitor.online->JoinAllocationByCode(code);
        EXPECT_TRUE(RunUntil([&] { return f->done; }));
        // Written on failure too, so callers look at the returned error before using it.
        if (out) *out = f->value;
        return f->error;
    }
    // Joins by code and waits until the key exchange with the host completed.
    OnlineError Join(NetDevice& visitor, const std::string& code) {
        JoinAllocation a;
        OnlineError e = JoinOnly(visitor, code, &a);
        if (e != OnlineError::None) return e;
        visitor.transport = visitor.online->CreateClientTransport(a);
        std::string error;
        EXPECT_TRUE(visitor.transport->StartClient(error)) << error;
        // Failed ends the wait as well, so a refused visitor need not use up the whole time limit.
        // The count covers all past events, so a device that already connected once would not
        // match again.
        EXPECT_TRUE(RunUntil([&] {
            return visitor.Count(TransportEvent::Kind::Connected, kHostPeer) == 1 ||
                   visitor.transport->GetState() == RelayTransport::State::Failed;
        }));
        return visitor.transport->LastError();
    }

    bool fakeClock = false;
    uint64_t nowMs = 1'000'000;
    Log relayLog;
    std::unique_ptr<RelayServer> relay;
    std::vector<std::unique_ptr<RelayServer>> moreRelays; // the rest of a fleet
    RelayEndpoint endpoint;
    // Declared last and so destroyed first, while the relays still exist.
    std::vector<std::unique_ptr<NetDevice>> devices;
};

} // namespace bramble
