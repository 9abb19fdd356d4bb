/*
 * Checks the encrypted session between a host and a visitor, from the key exchange to the refusal
 * of replayed, altered or mismatched datagrams. The handshake takes two messages: the visitor's
 * Hello goes to the host, whose answer goes back to the visitor. After that, either side can seal
 * text that the other opens. The tests pass the bytes across by hand, which lets them reorder,
 * repeat or change a datagram on the way.
 */
#include "engine/net/enet/SecureSession.h"
#include "engine/net/enet/DeviceIdentity.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

using R = SecureSession::OpenResult;

class SecureSessionTest : public ::testing::Test {
protected:
    void Handshake() {
        std::string why;
        std::vector<uint8_t> ack;
        ASSERT_TRUE(host.AcceptHello(visitor.MakeHello(), ack, why)) << why;
        ASSERT_TRUE(visitor.AcceptHelloAck(ack, why)) << why;
    }
    std::vector<uint8_t> Seal(SecureSession& s, const std::string& text) {
        std::vector<uint8_t> out;
        EXPECT_TRUE(s.Seal({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, out));
        return out;
    }
    // Returns whatever was written to plain, so a test can also check that a refused datagram
    // yielded no text.
    std::string Open(SecureSession& s, const std::vector<uint8_t>& datagram, R expected = R::Ok) {
        std::vector<uint8_t> plain;
        EXPECT_EQ(s.Open(datagram, plain), expected);
        return std::string(plain.begin(), plain.end());
    }

    // The identities stand above the sessions because members are initialised in this order and
    // the sessions dereference them.
    std::unique_ptr<DeviceIdentity> hostId = DeviceIdentity::CreateEphemeral();
    std::unique_ptr<DeviceIdentity> visitorId = DeviceIdentity::CreateEphemeral();
    SecureSession host{SecureSession::Role::Host, *hostId};
    SecureSession visitor{SecureSession::Role::Visitor, *visitorId};
};

TEST_F(SecureSessionTest, BothDirectionsCarryDataAfterTheHandshake) {
    std::vector<uint8_t> out;
    // Without a completed handshake there is no key to seal with.
    EXPECT_FALSE(visitor.Seal(std::vector<uint8_t>{1}, out));
    Handshake();
    EXPECT_EQ(host.PeerIdentity(), visitorId->PublicKey());
    EXPECT_EQ(visitor.PeerIdentity(), hostId->PublicKey());
    EXPECT_EQ(Open(host, Seal(visitor, "to host")), "to host");
    EXPECT_EQ(Open(visitor, Seal(host, "to visitor")), "to visitor");
    // An empty text still makes a datagram that opens as Ok, which sets it apart from a refusal.
    EXPECT_EQ(Open(host, Seal(visitor, "")), "");
    // Each direction has its own key: a datagram cannot be reflected back to its sender.
    EXPECT_EQ(Open(visitor, Seal(visitor, "reflected"), R::Forged), "");
}

TEST_F(SecureSessionTest, ReplayedAndForgedDatagramsAreDropped) {
    Handshake();
    auto first = Seal(visitor, "first");
    auto second = Seal(visitor, "second");
    auto third = Seal(visitor, "third");
    // Opened out of order on purpose: a lower counter is accepted as long as it has not been seen.
    EXPECT_EQ(Open(host, second), "second");
    EXPECT_EQ(Open(host, first), "first"); // late but new
    Open(host, first, R::Replayed);
    Open(host, second, R::Replayed);

    auto flipped = third;
    flipped.back() ^= 0x40;
    Open(host, flipped, R::Forged);
    auto recountered = third;
    recountered[1] ^= 0x08; // the header is authenticated too
    Open(host, recountered, R::Forged);
    // A forgery must not burn the counter of the real datagram.
    EXPECT_EQ(Open(host, third), "third");

    // Three bytes cannot hold a counter and a tag, so this is refused for its shape, before any
    // question of forgery.
    Open(host, {uint8_t(SessionType::Data), 1, 2}, R::Malformed);
}

TEST_F(SecureSessionTest, HandshakeRefusesTamperedOrMismatchedAnswers) {
    std::string why;
    std::vector<uint8_t> ack;
    auto hello = visitor.MakeHello();
    auto tamperedHello = hello;
    tamperedHello[5] ^= 1; // the ephemeral key no longer matches the signature
    EXPECT_FALSE(host.AcceptHello(tamperedHello, ack, why));
    // The same Hello, unaltered, is still accepted after the tampered copy was refused.
    ASSERT_TRUE(host.AcceptHello(hello, ack, why)) << why;

    // An answer made for another visitor's Hello is refused.
    auto otherId = DeviceIdentity::CreateEphemeral();
    SecureSession other(SecureSession::Role::Visitor, *otherId);
    // It uses the same host identity, so the refusal below comes from the answer belonging to
    // another Hello, not from an unknown host.
    SecureSession otherHost(SecureSession::Role::Host, *hostId);
    std::vector<uint8_t> otherAck;
    ASSERT_TRUE(otherHost.AcceptHello(other.MakeHello(), otherAck, why));
    EXPECT_FALSE(visitor.AcceptHelloAck(otherAck, why));

    auto tamperedAck = ack;
    tamperedAck[40] ^= 1; // the host's identity key
    EXPECT_FALSE(visitor.AcceptHelloAck(tamperedAck, why));
    EXPECT_FALSE(visitor.Ready());
    // Neither refused answer spoiled the visitor's pending handshake: the real one still completes
    // it.
    ASSERT_TRUE(visitor.AcceptHelloAck(ack, why)) << why;
    EXPECT_EQ(Open(host, Seal(visitor, "ok")), "ok");
}

} // namespace
} // namespace bramble
