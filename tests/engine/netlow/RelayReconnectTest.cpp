#include "RelayWorld.h"

namespace bramble {
namespace {

using Kind = TransportEvent::Kind;
using namespace std::chrono_literals;

// A host or visitor whose network goes away for a while: the relay keeps its place, its link is
// made again and bound under the same allocation, and what was sent meanwhile arrives in order.
class RelayReconnectTest : public RelayWorld {
protected:
    void SetUp() override { StartRelay(); }
    // Hosts a game and lets the visitors in; the host's peer ids for them, in the same order.
    std::vector<PeerId> Game(NetDevice& host, std::vector<NetDevice*> visitors, std::string* code = nullptr) {
        const std::string joinCode = Host(host);
        if (code) *code = joinCode;
        for (NetDevice* v : visitors)
            EXPECT_EQ(Join(*v, joinCode), OnlineError::None);
        EXPECT_TRUE(RunUntil([&] { return host.Count(Kind::Connected) == visitors.size(); }));
        std::vector<PeerId> peers;
        for (const auto& e : host.events)
            if (e.kind == Kind::Connected) peers.push_back(e.peer);
        return peers;
    }

    // Sends numbered lines while stepping everything for the given time.
    void TalkFor(NetDevice& from, PeerId to, const std::string& prefix, std::chrono::milliseconds time, int& sent) {
        const auto end = std::chrono::steady_clock::now() + time;
        auto next = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end) {
            if (std::chrono::steady_clock::now() >= next) {
                from.SendText(to, prefix + std::to_string(sent++));
                next += 250ms;
            }
            StepAll();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    static std::vector<std::string> Numbered(const std::string& prefix, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i)
            out.push_back(prefix + std::to_string(i));
        return out;
    }
    static std::vector<std::string> WithPrefix(const std::vector<std::string>& texts, const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& t : texts)
            if (t.rfind(prefix, 0) == 0) out.push_back(t);
        return out;
    }
};

TEST_F(RelayReconnectTest, AHostCutOffForFiveSecondsKeepsItsVisitorsAndEverythingSentArrivesInOrder) {
    NetDevice& host = AddDevice("host");
    NetDevice& a = AddDevice("a");
    NetDevice& b = AddDevice("b");
    const std::vector<PeerId> peers = Game(host, {&a, &b});
    ASSERT_EQ(peers.size(), 2u);
    const PeerId peerA = peers[0], peerB = peers[1];

    host.transport->CutLinkFor(5s);
    int toA = 0, fromA = 0;
    bool visitorsSawIt = false;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
        TalkFor(host, peerA, "to a ", 250ms, toA);
        TalkFor(a, kHostPeer, "from a ", 250ms, fromA);
        visitorsSawIt |= a.transport->Reconnecting();
    }
    ASSERT_TRUE(RunUntil([&] {
        return WithPrefix(a.Texts(kHostPeer), "to a ").size() == size_t(toA) &&
               WithPrefix(host.Texts(peerA), "from a ").size() == size_t(fromA);
    }, 25000)) << "to a: " << WithPrefix(a.Texts(kHostPeer), "to a ").size() << "/" << toA;
    EXPECT_EQ(WithPrefix(a.Texts(kHostPeer), "to a "), Numbered("to a ", toA));
    EXPECT_EQ(WithPrefix(host.Texts(peerA), "from a "), Numbered("from a ", fromA));
    EXPECT_TRUE(visitorsSawIt) << "the visitor shows that its host is unreachable";

    // Both visitors are still in the same game, with no disconnect on either side.
    b.SendText(kHostPeer, "still here");
    ASSERT_TRUE(RunUntil([&] { return !host.Texts(peerB).empty(); }, 10000));
    EXPECT_EQ(host.Count(Kind::Disconnected), 0u);
    EXPECT_EQ(a.Count(Kind::Disconnected), 0u);
    EXPECT_EQ(b.Count(Kind::Disconnected), 0u);
    EXPECT_FALSE(a.transport->Reconnecting());
    EXPECT_FALSE(host.transport->Reconnecting());
    EXPECT_EQ(relay->HostsAway(), 0u);
    EXPECT_EQ(relay->AllocationCount(), 1u);
}

// Long enough that both the host and the relay see the connection time out (ENet gives up on a
// silent peer after 5 to 10 s): the host binds a new one with its token and the relay tells the
// waiting visitors it is back.
TEST_F(RelayReconnectTest, AHostWhoseConnectionTimesOutBindsAgainUnderTheSameCode) {
    NetDevice& host = AddDevice("host");
    NetDevice& a = AddDevice("a");
    std::string code;
    const std::vector<PeerId> peers = Game(host, {&a}, &code);
    ASSERT_EQ(peers.size(), 1u);
    const PeerId peerA = peers[0];

    host.transport->CutLinkFor(14s);
    ASSERT_TRUE(RunUntil([&] { return relay->HostsAway() == 1; }, 14000)) << "the relay saw the host time out";
    EXPECT_TRUE(RunUntil([&] { return a.transport->Reconnecting(); }, 2000)) << "the relay told the visitor";
    EXPECT_TRUE(RunUntil([&] { return host.transport->Reconnecting(); }, 10000));
    host.SendText(peerA, "sent while away");
    // A newcomer is not let in while the host is away.
    NetDevice& late = AddDevice("late");
    EXPECT_EQ(JoinOnly(late, code), OnlineError::JoinCodeNotFound);

    ASSERT_TRUE(RunUntil([&] { return !a.Texts(kHostPeer).empty(); }, 20000));
    EXPECT_EQ(a.Texts(kHostPeer), std::vector<std::string>{"sent while away"});
    EXPECT_EQ(relay->HostsAway(), 0u);
    EXPECT_FALSE(a.transport->Reconnecting());
    EXPECT_EQ(a.Count(Kind::Disconnected), 0u);
    EXPECT_EQ(host.Count(Kind::Disconnected), 0u);
    EXPECT_TRUE(host.log.Contains("back on the relay"));
    // The game takes newcomers again under the same code.
    NetDevice& after = AddDevice("after");
    EXPECT_EQ(Join(after, code), OnlineError::None);
}

TEST_F(RelayReconnectTest, AVisitorCutOffComesBackToItsOwnPlace) {
    NetDevice& host = AddDevice("host");
    NetDevice& a = AddDevice("a");
    const std::vector<PeerId> peers = Game(host, {&a});
    ASSERT_EQ(peers.size(), 1u);
    const PeerId peerA = peers[0];

    a.transport->CutLinkFor(14s);
    EXPECT_TRUE(RunUntil([&] { return a.transport->Reconnecting(); }, 6000)) << "the visitor's own link went quiet";
    ASSERT_TRUE(RunUntil([&] { return relay->VisitorsAway() == 1; }, 14000));
    a.SendText(kHostPeer, "sent while away");
    ASSERT_TRUE(RunUntil([&] { return !host.Texts(peerA).empty(); }, 20000));
    EXPECT_EQ(host.Texts(peerA), std::vector<std::string>{"sent while away"});
    EXPECT_EQ(relay->VisitorsAway(), 0u);
    host.SendText(peerA, "welcome back");
    ASSERT_TRUE(RunUntil([&] { return !a.Texts(kHostPeer).empty(); }, 10000));
    EXPECT_EQ(host.Count(Kind::Disconnected), 0u);
    EXPECT_EQ(a.Count(Kind::Disconnected), 0u);
}

// Past the window the game ends as it always did: the visitors lose their host, the host its
// visitors, and the relay forgets the allocation.
TEST_F(RelayReconnectTest, AHostCutOffForThirtySecondsEndsTheGameForEveryone) {
    NetDevice& host = AddDevice("host");
    NetDevice& a = AddDevice("a");
    std::string code;
    ASSERT_EQ(Game(host, {&a}, &code).size(), 1u);

    host.transport->CutLinkFor(30s);
    ASSERT_TRUE(RunUntil([&] {
        return a.Count(Kind::Disconnected, kHostPeer) == 1 && host.Count(Kind::Disconnected) == 1;
    }, 40000));
    EXPECT_EQ(a.transport->LastError(), OnlineError::RelayLost);
    EXPECT_EQ(host.transport->LastError(), OnlineError::RelayLost);
    EXPECT_EQ(host.transport->GetState(), RelayTransport::State::Failed);
    ASSERT_TRUE(RunUntil([&] { return relay->AllocationCount() == 0; }, 10000));
    NetDevice& late = AddDevice("late");
    EXPECT_EQ(JoinOnly(late, code), OnlineError::JoinCodeNotFound);
}

// Leaving on purpose is not a hiccup: nobody waits for a host or visitor that said goodbye.
TEST_F(RelayReconnectTest, LeavingOnPurposeEndsAtOnceWithoutAWindow) {
    NetDevice& host = AddDevice("host");
    NetDevice& a = AddDevice("a");
    NetDevice& b = AddDevice("b");
    const std::vector<PeerId> peers = Game(host, {&a, &b});
    ASSERT_EQ(peers.size(), 2u);
    const PeerId peerA = peers[0];
    a.transport->Shutdown();
    ASSERT_TRUE(RunUntil([&] { return host.Count(Kind::Disconnected, peerA) == 1; }, 2000));
    EXPECT_EQ(relay->VisitorsAway(), 0u);
    host.transport->Shutdown();
    ASSERT_TRUE(RunUntil([&] { return b.Count(Kind::Disconnected, kHostPeer) == 1; }, 2000));
    EXPECT_EQ(relay->HostsAway(), 0u);
    EXPECT_EQ(relay->AllocationCount(), 0u);
}

} // namespace
} // namespace bramble
