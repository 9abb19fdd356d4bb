/*
 * Pins down the byte formats spoken between devices and relay, along with the replay window and
 * the join code rules. Most tests encode a value, decode it again and compare the fields, then
 * damage a valid encoding in one place and expect the decoder to refuse it. Decoders report
 * refusal through an empty result, so each successful decode is asserted before its fields are
 * read. Size checks keep the relay's replies no larger than the requests that cause them.
 */
#include "engine/net/relaywire/JoinCode.h"
#include "engine/net/relaywire/ForwardDatagram.h"
#include "engine/net/relaywire/RelayFrame.h"
#include "engine/net/relaywire/RelayHandshake.h"
#include "engine/net/relaywire/ReplayWindow.h"
#include "engine/net/relaywire/SessionDatagram.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

// Neighbouring bytes differ, so a shifted or cut token does not compare equal: seed 7 gives 7, 8,
// 9 and so on, wrapping past 255.
RelayToken TokenOf(uint8_t seed) {
    RelayToken t;
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = uint8_t(seed + i);
    return t;
}

TEST(RelayFrameTest, EncodedFramesDecodeToTheirFields) {
    const RelayToken token = TokenOf(7);
    const std::vector<uint8_t> payload = {1, 2, 3, 250};

    auto create = DecodeRelayFrame(EncodeCreateAllocation(4));
    ASSERT_TRUE(create);
    EXPECT_EQ(create->type, RelayFrameType::CreateAllocation);
    EXPECT_EQ(create->maxConnections, 4);

    auto join = DecodeRelayFrame(EncodeJoinByCode(" b7K9q"));
    ASSERT_TRUE(join);
    // The space and the lower-case letters survive, so decoding a request neither tidies nor
    // judges the code. Codes in answers are checked, as MalformedFramesAreRefused shows.
    EXPECT_EQ(join->code, " b7K9q"); // as typed

    auto bind = DecodeRelayFrame(EncodeBind(0x1122334455667788ull, token));
    ASSERT_TRUE(bind);
    EXPECT_EQ(bind->allocationId, 0x1122334455667788ull);
    EXPECT_EQ(bind->token, token);

    // Kept in a variable so that the frame's bytes outlive the decoded payload, should that refer
    // into them.
    const auto dataFrame = EncodeData(0xabcdef01u, payload);
    auto data = DecodeRelayFrame(dataFrame);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->connectionId, 0xabcdef01u);
    EXPECT_EQ(std::vector<uint8_t>(data->payload.begin(), data->payload.end()), payload);

    auto created = DecodeRelayFrame(EncodeAllocationCreated(9, 4, "BCDF23", token));
    ASSERT_TRUE(created);
    EXPECT_EQ(created->code, "BCDF23");
    EXPECT_EQ(created->maxConnections, 4);
    EXPECT_EQ(created->token, token);

    ForwardKey key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = uint8_t(0xA0 + i);
    auto accepted = DecodeRelayFrame(EncodeBindAccepted(RelayRole::Visitor, 3, 4, 40123, 517, key));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->role, RelayRole::Visitor);
    EXPECT_EQ(accepted->connectionId, 3u);
    EXPECT_EQ(accepted->forwardPort, 40123u);
    EXPECT_EQ(accepted->forwardSlot, 517u);
    EXPECT_EQ(accepted->forwardKey, key);

    auto refused = DecodeRelayFrame(EncodeRefused(RelayFrameType::JoinByCode, RelayRefusal::Full));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reason, RelayRefusal::Full);

    auto redirect = DecodeRelayFrame(EncodeRedirect("relay2.example", 47811));
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->type, RelayFrameType::Redirect);
    EXPECT_EQ(redirect->relayHost, "relay2.example");
    EXPECT_EQ(redirect->relayPort, 47811);
    // Even the longest host name allowed must fit in the size of a request, for the same reason as
    // in RepliesAreNeverLargerThanRequests.
    EXPECT_LE(EncodeRedirect(std::string(kRelayMaxRedirectHost, 'r'), 1).size(), kRelayRequestSize);

    auto unavailable = DecodeRelayFrame(EncodeRefused(RelayFrameType::JoinByCode, RelayRefusal::Unavailable));
    ASSERT_TRUE(unavailable);
    EXPECT_EQ(unavailable->reason, RelayRefusal::Unavailable);

    // These frames carry no fields, so the type is all there is to compare.
    for (auto [frame, type] : {std::pair{EncodeHostLeft(), RelayFrameType::HostLeft},
                               std::pair{EncodeHostAway(), RelayFrameType::HostAway},
                               std::pair{EncodeHostBack(), RelayFrameType::HostBack}}) {
        auto decoded = DecodeRelayFrame(frame);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->type, type);
    }

    // The connection id is changed inside the finished frame, from 0 to 42, without encoding the
    // payload again.
    auto rewritten = EncodeData(0, payload);
    RewriteDataConnection(rewritten, 42);
    EXPECT_EQ(DecodeRelayFrame(rewritten)->connectionId, 42u);
}

TEST(RelayHandshakeTest, CookieDatagramsDecodeAndNeverLookLikeEnet) {
    auto request = DecodeHandshake(EncodeCookieRequest(kRelayProtocolMagic));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, HandshakeKind::CookieRequest);
    EXPECT_EQ(request->protocol, kRelayProtocolMagic);
    auto cookie = DecodeHandshake(EncodeCookie(0xdeadbeef));
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->cookie, 0xdeadbeefu);
    EXPECT_TRUE(DecodeHandshake(EncodeBusy()));
    // Handshake datagrams share a socket with ENet traffic and are told apart by the top two bits
    // of the first byte: 0x40 must be set and 0x80 clear. In ENet's header the latter marks a sent
    // time.
    for (const auto& d : {EncodeCookieRequest(1), EncodeCookie(2), EncodeBusy()}) {
        EXPECT_LE(d.size(), kRelayRequestSize);
        EXPECT_TRUE(d[0] & 0x40) << "ENet's compressed-header bit, never set by our ENet hosts";
        EXPECT_FALSE(d[0] & 0x80);
    }
    // Wrong lengths and unknown kinds are refused.
    auto shortRequest = EncodeCookieRequest(kRelayProtocolMagic);
    // One byte too few here and one too many below: the length has to match exactly.
    shortRequest.pop_back();
    auto longCookie = EncodeCookie(1);
    longCookie.push_back(0);
    auto unknown = EncodeBusy();
    // The third byte tells the kinds apart, and this value belongs to none of them.
    unknown[2] = 'Z';
    for (const auto& bad : {shortRequest, longCookie, unknown, std::vector<uint8_t>{0x42}})
        EXPECT_FALSE(DecodeHandshake(bad));
}

// Keeps the relay from amplifying traffic: a small datagram must not draw a larger one out of it.
TEST(RelayFrameTest, RepliesAreNeverLargerThanRequests) {
    const RelayToken token = TokenOf(1);
    // The empty code gives the join request its least content, so padding alone must bring it up
    // to size.
    size_t smallestRequest = std::min(
        {EncodeCreateAllocation(4).size(), EncodeJoinByCode("").size(), EncodeBind(1, token).size()});
    for (const auto& reply : {EncodeAllocationCreated(1, 4, "BCDF23", token), EncodeJoinAccepted(1, token),
                              EncodeBindAccepted(RelayRole::Host, 0, 4, 65535, 1023, ForwardKey{}),
                              EncodeRefused(RelayFrameType::Bind, RelayRefusal::BadToken)})
        EXPECT_LE(reply.size(), smallestRequest);
}

TEST(RelayFrameTest, MalformedFramesAreRefused) {
    auto create = EncodeCreateAllocation(4);
    auto join = EncodeJoinByCode("BCDF23");
    join[1] = 200; // longer than allowed
    auto created = EncodeAllocationCreated(1, 4, "BCDF23", TokenOf(0));
    // Byte 10 is the first letter of the code if the type takes one byte, the allocation id eight
    // and the connection count one.
    created[10] = 'A'; // a vowel in the code
    auto refused = EncodeRefused(RelayFrameType::Bind, RelayRefusal::Full);
    refused[2] = 99;
    auto peer = EncodePeerEvent(RelayFrameType::PeerJoined, 1);
    peer.push_back(0);
    auto away = EncodeHostAway();
    away.push_back(0);
    // The encoder writes these values without complaint; refusing them is the decoder's task.
    auto redirectNoPort = EncodeRedirect("relay", 0);
    auto redirectControl = EncodeRedirect("re\nlay", 1);
    auto redirectShort = EncodeRedirect("relay", 1);
    redirectShort.pop_back();
    // Each entry breaks one rule, and its name is printed when the decoder accepts it by mistake.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"unknown type", {0x55, 0, 0, 0, 0}},
        {"unpadded request", std::vector<uint8_t>(create.begin(), create.begin() + 2)},
        {"code too long", join},
        {"bad code in answer", created},
        {"bad refusal reason", refused},
        {"trailing bytes", peer},
        {"host away with trailing bytes", away},
        {"short data", {uint8_t(RelayFrameType::Data), 1, 2}},
        {"redirect to port 0", redirectNoPort},
        {"redirect host with a control character", redirectControl},
        {"redirect shorter than its host", redirectShort},
        {"too large", std::vector<uint8_t>(kRelayMaxFrameSize + 1, uint8_t(RelayFrameType::Data))},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(DecodeRelayFrame(bytes)) << name;
}

TEST(SessionDatagramTest, DecodesHandshakesAndDataAndRefusesJunk) {
    SessionHandshake h;
    h.ephemeralKey.fill(1);
    h.identityKey.fill(2);
    h.signature.fill(3);
    auto hello = DecodeSessionDatagram(EncodeSessionHandshake(SessionType::Hello, h));
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->handshake.identityKey, h.identityKey);
    EXPECT_EQ(hello->handshake.signature, h.signature);

    std::vector<uint8_t> data;
    EncodeSessionDataHeader(77, data);
    // The ciphertext includes the tag, so this stands for a three-byte message. Decoding only
    // splits the datagram, which is why filler bytes pass here without any key.
    data.resize(data.size() + kSessionTagSize + 3, 9);
    auto d = DecodeSessionDatagram(data);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->counter, 77u);
    EXPECT_EQ(d->ciphertext.size(), kSessionTagSize + 3);

    // Complete except for its counter: 0 is never valid, which agrees with ReplayWindow refusing
    // it.
    std::vector<uint8_t> zeroCounter;
    EncodeSessionDataHeader(0, zeroCounter);
    zeroCounter.resize(zeroCounter.size() + kSessionTagSize);
    auto shortHello = EncodeSessionHandshake(SessionType::Hello, h);
    shortHello.pop_back();
    auto badVersion = EncodeSessionHandshake(SessionType::HelloAck, h);
    // Byte 1 holds the version, and a version other than the expected one is refused.
    badVersion[1] = 9;
    for (const auto& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{3, 1, 0, 0, 0, 0, 0, 0, 0},
                              zeroCounter, shortHello, badVersion, std::vector<uint8_t>{42}})
        EXPECT_FALSE(DecodeSessionDatagram(bytes));
}

// Check only asks and Accept records. Keeping them apart lets a session mark a counter after the
// datagram proved genuine, so that a forgery does not use up the real one.
TEST(ReplayWindowTest, AcceptsEachCounterOnceWithinTheWindow) {
    ReplayWindow w;
    EXPECT_FALSE(w.Check(0));
    // Out of order on purpose: 3 comes after 5 and is still new.
    for (uint64_t c : {5u, 3u, 4u, 1u, 2u}) {
        ASSERT_TRUE(w.Check(c)) << c;
        w.Accept(c);
        EXPECT_FALSE(w.Check(c)) << c;
    }
    w.Accept(1000);
    // 6 lies 994 behind the newest counter, so the window must reach back at least that far.
    EXPECT_TRUE(w.Check(6));  // still inside, never seen
    EXPECT_FALSE(w.Check(5)); // seen
    w.Accept(5000);
    // Now 6 is 4994 behind and 1000 is 4000 behind. Both are refused, although 6 was never
    // accepted, because the window can no longer tell whether they were seen.
    EXPECT_FALSE(w.Check(6));         // fell out of the window
    EXPECT_FALSE(w.Check(1000));      // too old now
    EXPECT_TRUE(w.Check(5000 - 256)); // the window reaches back well beyond 256
    w.Accept(5000 - 256);
    EXPECT_FALSE(w.Check(5000 - 256));
    // A far jump forgets everything behind it without confusing old bits for new counters.
    w.Accept(5000 + 64 * 1024);
    // The counter just behind the new highest was never accepted, so marks left from before the
    // jump must not make it look seen.
    EXPECT_TRUE(w.Check(5000 + 64 * 1024 - 1));
    EXPECT_FALSE(w.Check(5000 + 64 * 1024));
}

TEST(JoinCodeTest, OnlyExactCodesOfTheAlphabetAreWellFormed) {
    EXPECT_TRUE(IsWellFormedJoinCode("BCDF23"));
    EXPECT_TRUE(IsWellFormedJoinCode("ZZZZZZ"));
    // Wrong lengths, lower case, spaces on either side, and characters outside the alphabet (E, 0,
    // 1 and L). Nothing is trimmed or converted, so cleaning up typed input has to happen before
    // this check.
    for (const char* bad :
         {"", "BCDF2", "BCDF234", "bcdf23", " BCDF2", "BCDF2 ", "BCDE23", "BCDF01", "BCDFL3"})
        EXPECT_FALSE(IsWellFormedJoinCode(bad)) << bad;
    // Without vowels a code cannot easily spell a word, and without 0, 1 and L fewer characters
    // are mistaken for each other.
    for (char c : kJoinCodeAlphabet)
        EXPECT_EQ(std::string_view("AEIOU01L").find(c), std::string_view::npos);
}

} // namespace
} // namespace bramble
