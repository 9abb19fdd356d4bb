/*
 * Feeds wrong bytes and wrong messages to both ends of a connection and checks that they are
 * logged and leave the game state alone. Packets are built by hand and sent through a bare
 * transport, which bypasses the checks a normal sender goes through, while real devices from the
 * rig sit on the other end. Later tests cover what is caught earlier: differing call tables when a
 * device joins, and clashing ids or names when a component type is registered.
 */
#include "engine/net/NetTestRig.h"
#include <cmath>
#include <limits>

namespace bramble::nettest {

namespace {

std::vector<uint8_t> Encode(const NetMessage& m) {
    std::vector<uint8_t> bytes;
    WireWriter w(bytes);
    EncodeNetMessage(m, w);
    return bytes;
}

// Joins the messages into one batch and returns only its first packet, so a caller must pass no
// more than fits in a single packet. An empty batch gives an empty vector.
std::vector<uint8_t> Packet(std::initializer_list<NetMessage> messages) {
    NetBatch batch;
    for (const auto& m : messages)
        batch.Append(Encode(m));
    auto packets = batch.Take();
    return packets.empty() ? std::vector<uint8_t>{} : packets.front();
}

// Produces bare argument bytes without any call header. Nothing ties them to a call's signature,
// which lets a case leave arguments out, add extra ones or write a value of the wrong kind.
std::vector<uint8_t> Args(const std::function<void(WireWriter&)>& write) {
    std::vector<uint8_t> bytes;
    WireWriter w(bytes);
    write(w);
    return bytes;
}

// Fills in a call to the server and leaves the slot at its default. Cases that need another slot
// or direction change the returned message before packing it.
CallMsg Call(uint64_t object, uint32_t component, uint32_t wireId, const std::vector<uint8_t>& args) {
    CallMsg m;
    m.toServer = true;
    m.objectId = object;
    m.component = component;
    m.wireId = wireId;
    m.args = args;
    return m;
}

// A device that speaks the wire format by hand, to send what a real build never would.
struct RawPeer {
    std::unique_ptr<Transport> transport;
    // Grows over all polls and is not cleared here, so front() is the first event ever received
    // and back() the latest.
    std::vector<TransportEvent> received;
    void Poll() { transport->Poll(received); }
    void Send(const std::vector<uint8_t>& packet, PeerId peer = kHostPeer) { transport->Send(peer, packet); }
};

} // namespace

struct MalformedCase {
    const char* name;
    // Receives the id of the pot the raw peer owns and then the id of the other visitor's pot. It
    // runs inside the loop, right before sending.
    std::function<std::vector<uint8_t>(uint64_t ownPot, uint64_t otherPot)> packet;
    const char* logged;
};

TEST(MalformedMessages, ChangeNothingOnTheHostAndAreLogged) {
    NetRig rig;
    rig.AddDevice("host");
    // Joins before the raw peer, so this device becomes client 1 and the raw peer client 2. The
    // owner ids passed to SpawnPot and the \"client 2\" in one expected log line depend on this
    // order.
    rig.AddDevice("owner");
    rig.StartAll();
    RawPeer raw{rig.hub.CreateTransport(), {}};
    std::string error;
    ASSERT_TRUE(raw.transport->StartClient(error));
    rig.Step(1);
    raw.Poll();
    // The hello carries the host's own table checksum, because a differing one would get the peer
    // refused before any case could run.
    raw.Send(Packet({HelloMsg{kNetProtocolVersion, rig.D(0).GetModule<NetModule>()->TableChecksum()}}));
    rig.Settle();
    raw.Poll();
    ASSERT_EQ(rig.M(0).ConnectedClientsIds(), (std::vector<uint64_t>{0, 1, 2}));

    NetworkObject* owned = rig.SpawnPot(5, 1); // the real visitor's
    NetworkObject* mine = rig.SpawnPot(6, 2);  // the raw peer's
    rig.Settle();
    uint64_t ownedId = owned->NetworkObjectId(), mineId = mine->NetworkObjectId();
    auto* ownedPot = owned->gameObject().GetComponent<TestPot>();
    auto* minePot = mine->gameObject().GetComponent<TestPot>();
    // These must equal the wire ids declared in TestPot, or the cases would fail as unknown calls
    // instead of for the reason they test.
    const uint32_t harvest = 0x11110001, poke = 0x11110002, show = 0x11110003;
    // Writes the arguments in the order of HarvestServerRpc's parameters: amount, gold, weight,
    // at, paint. The sender is not among them, since the receiving side supplies it.
    auto goodHarvest = [](WireWriter& w) {
        w.VarI(4);
        w.Bool(false);
        w.F32(1.0f);
        w.Vec3({1, 2, 3});
        w.OptionalText(std::nullopt);
    };
    float nan = std::numeric_limits<float>::quiet_NaN();

    const std::vector<MalformedCase> cases = {
        {"unknown wire id", [&](uint64_t, uint64_t o) { return Packet({Call(o, 0, 0xdeadbeef, {})}); },
         "has no server call with wire id 0xdeadbeef"},
        {"call slot past the table",
         [&](uint64_t, uint64_t o) {
             // Slot 99 lies far beyond TestPot's three calls, so the lookup by slot has to be
             // bounds-checked.
             CallMsg c = Call(o, 0, 0, {});
             c.slot = 99;
             return Packet({c});
         },
         "has no server call in slot #99"},
        {"a client call sent to the host",
         [&](uint64_t m, uint64_t) {
             // The call exists and its argument is well formed. Only the direction is wrong, so
             // the refusal can't come from decoding.
             std::vector<uint8_t> args = Args([](WireWriter& w) { w.VarI(1); });
             CallMsg c = Call(m, 0, show, args);
             c.toServer = false;
             return Packet({c});
         },
         "that clients may not send"},
        {"truncated arguments",
         [&](uint64_t m, uint64_t) {
             // Stops after two of the five arguments, so decoding runs out of bytes at the weight.
             return Packet({Call(m, 0, harvest, Args([](WireWriter& w) {
                                     w.VarI(4);
                                     w.Bool(true);
                                 }))});
         },
         "dropped a malformed server call 0x11110001"},
        {"NaN float argument",
         [&](uint64_t m, uint64_t) {
             return Packet({Call(m, 0, harvest, Args([&](WireWriter& w) {
                                     w.VarI(4);
                                     w.Bool(false);
                                     w.F32(nan);
                                     w.Vec3({1, 2, 3});
                                     w.OptionalText(std::nullopt);
                                 }))});
         },
         "dropped a malformed server call 0x11110001"},
        {"infinite vector argument",
         [&](uint64_t m, uint64_t) {
             return Packet({Call(m, 0, harvest, Args([&](WireWriter& w) {
                                     w.VarI(4);
                                     w.Bool(false);
                                     w.F32(1);
                                     w.Vec3({1, INFINITY, 3});
                                     w.OptionalText(std::nullopt);
                                 }))});
         },
         "dropped a malformed server call 0x11110001"},
        {"bool that is not 0 or 1",
         [&](uint64_t m, uint64_t) {
             return Packet({Call(m, 0, harvest, Args([&](WireWriter& w) {
                                     w.VarI(4);
                                     // A raw 7 takes the place of the bool. The decoder has to
                                     // reject it and not treat every nonzero byte as true.
                                     w.U8(7);
                                     w.F32(1);
                                     w.Vec3({});
                                     w.OptionalText(std::nullopt);
                                 }))});
         },
         "dropped a malformed server call 0x11110001"},
        {"text that is not UTF-8",
         [&](uint64_t m, uint64_t) {
             return Packet({Call(m, 0, harvest, Args([&](WireWriter& w) {
                                     w.VarI(4);
                                     w.Bool(false);
                                     w.F32(1);
                                     w.Vec3({});
                                     // Marks the optional text as present with a length of 2. The
                                     // byte 0xc3 opens a two-byte UTF-8 sequence and needs a
                                     // second byte from 0x80 to 0xbf, which 0x28 is not, so the
                                     // length is right but the content is not.
                                     w.Bool(true);
                                     w.VarU(2);
                                     w.U8(0xc3);
                                     w.U8(0x28);
                                 }))});
         },
         "dropped a malformed server call 0x11110001"},
        {"int32 argument out of range",
         [&](uint64_t m, uint64_t) {
             return Packet({Call(m, 0, harvest, Args([&](WireWriter& w) {
                                     // 2 to the power of 40 is a valid 64-bit number but far above
                                     // the int32 maximum of 2147483647, so it must be refused and
                                     // not cut down to its low bits.
                                     w.VarI(int64_t(1) << 40);
                                     w.Bool(false);
                                     w.F32(1);
                                     w.Vec3({});
                                     w.OptionalText(std::nullopt);
                                 }))});
         },
         "dropped a malformed server call 0x11110001"},
        {"trailing argument bytes",
         [&](uint64_t m, uint64_t) {
             // Poke has no arguments on the wire, so this one byte is left over after decoding,
             // and leftovers count as malformed too.
             return Packet({Call(m, 0, poke, Args([](WireWriter& w) { w.U8(1); }))});
         },
         "dropped a malformed server call 0x11110002"},
        {"owner-only call from a non-owner",
         [&](uint64_t, uint64_t o) { return Packet({Call(o, 0, harvest, Args(goodHarvest))}); },
         "Only the owner can invoke a ServerRpc that requires ownership!"},
        {"unknown object id", [&](uint64_t, uint64_t) { return Packet({Call(987654, 0, poke, {})}); },
         "unknown object id 987654"},
        {"component index out of range", [&](uint64_t m, uint64_t) { return Packet({Call(m, 9, poke, {})}); },
         "has no networked component #9"},
        {"spawn with a bad template name from a client",
         [&](uint64_t, uint64_t) {
             SpawnMsg s;
             s.objectId = 77;
             s.templateName = "../../Nope";
             return Packet({s});
         },
         "that clients may not send"},
        {"variable update from a client",
         [&](uint64_t m, uint64_t) {
             std::vector<uint8_t> v = Args([](WireWriter& w) { w.VarI(1234); });
             return Packet({VarUpdateMsg{m, 0, 0, v}});
         },
         "that clients may not send"},
        {"transform of an object the client has no authority over",
         [&](uint64_t m, uint64_t) {
             // The raw peer owns this pot, yet the \"Pot\" template leaves the transform authority
             // at its default, unlike \"Mover\". Owning an object is therefore not enough to move
             // it.
             TransformStateMsg t;
             t.objectId = m;
             t.flags = TransformStateMsg::kPosition;
             t.position = {50, 50, 50};
             return Packet({t});
         },
         "it has no authority over it"},
        {"NaN transform",
         [&](uint64_t m, uint64_t) {
             TransformStateMsg t;
             t.objectId = m;
             t.flags = TransformStateMsg::kPosition;
             t.position = {nan, 0, 0};
             return Packet({t});
         },
         "dropped a message from client 2: malformed transform message"},
        {"unknown message type",
         [&](uint64_t, uint64_t) {
             // The length 2 matches the two bytes after it, so the framing holds and the type byte
             // is reached: 0xee is 238, the number in the log line.
             return std::vector<uint8_t>{2, 0xee, 0x01};
         },
         "unknown message type 238"},
        {"length prefix past the end",
         [&](uint64_t, uint64_t) {
             // Announces 0x40, that is 64 bytes, but only two follow.
             return std::vector<uint8_t>{0x40, 0x08, 0x01};
         },
         "broken message framing"},
        {"truncated call header",
         [&](uint64_t, uint64_t) {
             // Three bytes are announced and three follow, so the framing passes and the failure
             // comes from the call header, which ends before its fields are complete.
             return std::vector<uint8_t>{3, uint8_t(NetMessageType::ServerCall), 0x80, 0x80};
         },
         "malformed server call message"},
        {"second hello",
         [&](uint64_t, uint64_t) {
             // This peer already said hello at the start of the test, and a repeated one is
             // treated like any other message a client may not send.
             return Packet({HelloMsg{kNetProtocolVersion, 1}});
         },
         "that clients may not send"},
    };

    Vector3 minePos = mine->transform().Position();
    // Several cases expect the same log text, so each compares the count before and after, and
    // exactly one new line must appear. The state checks run after every case, which pins a
    // failure to the case that caused it, and the client count of 3 shows that the raw peer is not
    // disconnected for bad messages.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = rig.D(0).GetLog().Count(c.logged);
        raw.Send(c.packet(mineId, ownedId));
        rig.Settle();
        raw.Poll();
        EXPECT_EQ(rig.D(0).GetLog().Count(c.logged), before + 1);
        // Both the harvest and the poke handler raise this counter, so zero means that no server
        // call ran on either pot.
        EXPECT_EQ(ownedPot->harvests + minePot->harvests, 0);
        EXPECT_EQ(ownedPot->FruitID.Value(), 5);
        EXPECT_EQ(minePot->FruitID.Value(), 6);
        EXPECT_EQ(mine->transform().Position(), minePos);
        EXPECT_EQ(rig.M(0).SpawnedObjects().size(), 2u);
        EXPECT_EQ(rig.M(0).ConnectedClientsIds().size(), 3u);
    }

    // A device that skips the hello is turned away.
    RawPeer rude{rig.hub.CreateTransport(), {}};
    ASSERT_TRUE(rude.transport->StartClient(error));
    rig.Step(1);
    rude.Poll();
    // The call names a live object and a registered wire id, so it is the missing hello that gets
    // this peer refused.
    rude.Send(Packet({Call(mineId, 0, poke, {})}));
    rig.Settle();
    rude.Poll();
    EXPECT_TRUE(
        rig.D(0).GetLog().Contains("refused a joining device: it sent a game message before saying hello"));
    EXPECT_EQ(rude.received.back().kind, TransportEvent::Kind::Disconnected);
    EXPECT_EQ(minePot->harvests, 0);

    // After all that the host still serves the peer's well-formed calls.
    raw.Send(Packet({Call(mineId, 0, harvest, Args(goodHarvest))}));
    rig.Settle();
    EXPECT_EQ(minePot->harvests, 1);
    // The sender id comes from the connection: the raw peer is client 2 and never wrote that
    // number into its call.
    EXPECT_EQ(minePot->lastSender, 2u);
}

TEST(MalformedMessages, AClientRefusesBadSpawnsFromTheHost) {
    // Declared before the rig so that it is destroyed after it, because the visitor's transport
    // points into this hub and not into the rig's own.
    InMemoryHub hub;
    RawPeer host{hub.CreateTransport(), {}};
    std::string error;
    ASSERT_TRUE(host.transport->StartHost(error));
    NetRig rig;
    rig.managers.clear();
    Device& d = rig.AddDevice("visitor");
    // Must be replaced before StartClient, which would otherwise look for a host on the rig's hub,
    // where none is listening.
    rig.M(0).transportFactory = hub.Factory();
    ASSERT_TRUE(rig.M(0).StartClient());
    // Alternates one device frame with one host poll, three times, so messages can travel both
    // ways within a single call.
    auto exchange = [&] {
        for (int i = 0; i < 3; ++i) {
            rig.Step(1);
            host.Poll();
        }
    };
    exchange();
    ASSERT_FALSE(host.received.empty());
    // The host side learns the client's peer id from the first event and needs it to address its
    // packets.
    PeerId peer = host.received.front().peer;

    std::vector<uint8_t> state; // a pot's state cut short
    SpawnMsg unknown, pathy, cut, good;
    unknown.objectId = 1;
    unknown.templateName = "Nope";
    pathy.objectId = 2;
    pathy.templateName = "../Pot";
    cut.objectId = 3;
    cut.templateName = "Pot";
    // Two bytes are too few for the three variables of a pot, so the spawn fails while reading the
    // state, after the template itself was found.
    std::vector<uint8_t> cutState{0x05, 0x01};
    cut.state = cutState;
    VarUpdateMsg stray{99, 0, 0, {}};
    // The welcome comes first and the end of the sync last, so the bad messages arrive in the
    // middle of a join. The client has to skip each of them and still finish, which the final
    // IsConnectedClient check shows.
    host.Send(Packet({WelcomeMsg{1}, unknown, pathy, cut, stray, DespawnMsg{42, true}, SyncDoneMsg{}}), peer);
    exchange();
    const Log& log = d.GetLog();
    EXPECT_TRUE(log.Contains("dropped a spawn of unknown object template \"Nope\""));
    EXPECT_TRUE(log.Contains("dropped a spawn of unknown object template \"../Pot\""));
    EXPECT_TRUE(
        log.Contains("dropped a spawn of Pot(Clone): the state of component 0 is missing or truncated"));
    EXPECT_TRUE(log.Contains("dropped a variable update for unknown object 99"));
    EXPECT_TRUE(log.Contains("dropped a despawn of unknown object 42"));
    rig.Step(1);
    // The cut spawn got as far as having the name Pot(Clone), so this checks that no half-built
    // object stays behind.
    EXPECT_EQ(d.FindObjectOfType<TestPot>(), nullptr);
    EXPECT_TRUE(rig.M(0).SpawnedObjects().empty());
    EXPECT_TRUE(rig.M(0).IsConnectedClient());
}

TEST(Joining, ChecksumMismatchRefusesTheJoin) {
    NetRig rig;
    rig.AddDevice("host");
    // Registering one more component type is enough to change the table checksum, which stands in
    // here for a different build.
    rig.AddDevice("other build", /*extraType*/ true);
    EXPECT_NE(rig.D(0).GetModule<NetModule>()->TableChecksum(),
              rig.D(1).GetModule<NetModule>()->TableChecksum());
    std::vector<uint64_t> joined;
    ASSERT_TRUE(rig.M(0).StartHost());
    // Added after StartHost, so the list collects only the clients that join from here on.
    rig.M(0).OnClientConnected.Add([&](uint64_t id) { joined.push_back(id); });
    ASSERT_TRUE(rig.M(1).StartClient());
    rig.Settle();
    EXPECT_TRUE(rig.D(0).GetLog().Contains(
        "refused a joining device: its remote-call tables differ from this host's"));
    EXPECT_TRUE(rig.D(1).GetLog().Contains(
        "the host refused to let this device join: its remote-call tables differ"));
    // The refusal also stops the client's own session, so it does not stay behind waiting for a
    // host that turned it away.
    EXPECT_FALSE(rig.M(1).IsListening());
    EXPECT_TRUE(joined.empty());
    EXPECT_EQ(rig.M(0).ConnectedClientsIds(), (std::vector<uint64_t>{0}));

    // The same build joins the same host.
    rig.AddDevice("same build");
    ASSERT_TRUE(rig.M(2).StartClient());
    rig.Settle();
    // The refused device used up no client id: the next one to join still gets 1.
    EXPECT_EQ(joined, (std::vector<uint64_t>{1}));
}

// Carries two faults within one type on purpose: two calls with the same wire id and two variables
// with the same name.
class Clash : public NetworkedComponent {
public:
    void AServerRpc() {}
    void BServerRpc() {}
    ServerRpc<&Clash::AServerRpc> a{this, 0x33330001};
    ServerRpc<&Clash::BServerRpc> b{this, 0x33330001};
    Replicated<int> X{this, "X"};
    Replicated<int> X2{this, "X"};
    BRAMBLE_COMPONENT(Clash)
};

// Has no clash within itself. Its wire id is the one TestPot uses for its client call, so the
// problem only shows when types are compared with each other.
class Borrower : public NetworkedComponent {
public:
    void ShowClientRpc() {}
    ClientRpc<&Borrower::ShowClientRpc> show{this, 0x11110003};
    BRAMBLE_COMPONENT(Borrower)
};

TEST(Joining, DuplicateWireIdsAreFoundAtRegistration) {
    NetRig rig;
    Device& d = rig.AddDevice("host");
    Device::Scope s(d);
    auto* module = d.GetModule<NetModule>();
    EXPECT_TRUE(module->TableProblems().empty());
    module->RegisterType<Clash>();
    module->RegisterType<Borrower>();
    // Problems inside one type are gathered in one entry, so Clash gives one for its two faults
    // and Borrower another, in order of registration.
    ASSERT_EQ(module->TableProblems().size(), 2u);
    EXPECT_NE(module->TableProblems()[0].find("duplicate remote call wire id 0x33330001"), std::string::npos);
    EXPECT_NE(module->TableProblems()[0].find("duplicate replicated variable name \"X\""), std::string::npos);
    EXPECT_EQ(module->TableProblems()[1],
              "remote call wire id 0x11110003 of Borrower is also used by TestPot");
    EXPECT_TRUE(d.GetLog().Contains("network table: Clash: duplicate remote call wire id 0x33330001"));
    Clash probe;
    // Of two calls with the same wire id only one enters the table.
    EXPECT_EQ(probe.RpcTable().size(), 1u);
}

} // namespace bramble::nettest
