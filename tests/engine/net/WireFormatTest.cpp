/*
 * Pins down the byte layout used on the wire, from single integers up to whole packets. Values are
 * written with a WireWriter into a byte vector, compared with literal bytes or encoded a second
 * time, and read back through a WireReader over the same bytes. The later cases build on the
 * earlier ones: packed integers, then text and call arguments, then complete messages, then
 * batches of messages. Refusals matter as much as round trips, so short, oversized and malformed
 * input is fed in as well.
 */
#include "engine/net/FixedString128.h"
#include "engine/net/NetArgCodec.h"
#include "engine/net/NetMessage.h"
#include <gtest/gtest.h>
#include <limits>

namespace bramble {

namespace {
// Gives the writer to the callback and returns what it wrote, so each test can state an encoding
// in one line. The writer fills the local vector, which is returned once the callback is done.
std::vector<uint8_t> Bytes(const std::function<void(WireWriter&)>& write) {
    std::vector<uint8_t> out;
    WireWriter w(out);
    write(w);
    return out;
}
} // namespace

// ZigZag maps small values of either sign to small unsigned ones (0, -1, 1 become 0, 1, 2), and
// LEB128 then stores seven bits a byte, lowest first, with the top bit meaning more follows. So
// 150 becomes 300, whose low seven bits 0x2c give 0xac, and the remaining 2 gives 0x02.
TEST(WireFormat, PackedIntegersAreZigZagLeb128) {
    struct Case {
        int64_t value;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {0, {0x00}},
        {-1, {0x01}},
        {1, {0x02}},
        {-64, {0x7f}},
        {64, {0x80, 0x01}},
        {150, {0xac, 0x02}},
        {std::numeric_limits<int32_t>::max(), {0xfe, 0xff, 0xff, 0xff, 0x0f}},
        {std::numeric_limits<int32_t>::min(), {0xff, 0xff, 0xff, 0xff, 0x0f}},
        {std::numeric_limits<int64_t>::min(), {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto b = Bytes([&](WireWriter& w) { w.VarI(c.value); });
        EXPECT_EQ(b, c.bytes);
        WireReader r(b);
        int64_t back = 0;
        ASSERT_TRUE(r.VarI(back));
        EXPECT_EQ(back, c.value);
        // Nothing may be left over: a reader that stopped early could still return the right value
        // here and then misread the next field.
        EXPECT_TRUE(r.AtEnd());
    }
    uint64_t u = 0;
    auto max = Bytes([](WireWriter& w) { w.VarU(UINT64_MAX); });
    // 64 bits at seven a byte take ten bytes, the longest form a packed integer may have.
    EXPECT_EQ(max.size(), 10u);
    EXPECT_TRUE(WireReader(max).VarU(u));
    EXPECT_EQ(u, UINT64_MAX);
}

TEST(WireFormat, ReadsRefuseWhatWouldOverflowOrRunShort) {
    std::vector<uint8_t> tooLong(11, 0x80);
    // Nine bytes carry 63 bits, so the tenth has room for bit 63 alone. 0x02 there would be bit 64
    // and must be refused, not silently dropped.
    std::vector<uint8_t> tenthTooBig{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02};
    std::vector<uint8_t> unfinished{0x80, 0x80};
    for (auto* bytes : {&tooLong, &tenthTooBig, &unfinished}) {
        uint64_t v = 0;
        WireReader r(*bytes);
        EXPECT_FALSE(r.VarU(v));
        // The reader remembers the failure, so a caller may check Ok() after the read.
        EXPECT_FALSE(r.Ok());
    }
    // Well formed as a 64-bit value but outside the 32-bit range, so the narrower read has to
    // refuse it instead of cutting it down.
    auto big = Bytes([](WireWriter& w) { w.VarI(int64_t(1) << 33); });
    int32_t i32 = 0;
    EXPECT_FALSE(WireReader(big).VarI32(i32));
    // A length past the end, text that is not UTF-8, overlong and surrogate forms.
    for (auto bad : {std::vector<uint8_t>{0x05, 'a', 'b'}, std::vector<uint8_t>{0x01, 0xff},
                     std::vector<uint8_t>{0x02, 0xc0, 0x80}, std::vector<uint8_t>{0x03, 0xed, 0xa0, 0x80}}) {
        std::string s;
        EXPECT_FALSE(WireReader(bad).Text(s));
    }
    std::string ok;
    auto good = Bytes([](WireWriter& w) { w.Text("Grüße 🌱"); });
    EXPECT_TRUE(WireReader(good).Text(ok));
    EXPECT_EQ(ok, "Grüße 🌱");
}

// Ordinary text goes out as a presence byte, a length and the bytes, and absent text is a lone
// 0x00. FixedString128 has no presence byte and starts with its length.
TEST(WireFormat, TextArgumentsCarryAPresenceByte) {
    auto plain = Bytes([](WireWriter& w) { NetArgCodec<std::string>::Write(w, "ab"); });
    EXPECT_EQ(plain, (std::vector<uint8_t>{0x01, 0x02, 'a', 'b'}));
    auto none = Bytes([](WireWriter& w) { NetArgCodec<std::optional<std::string>>::Write(w, std::nullopt); });
    EXPECT_EQ(none, (std::vector<uint8_t>{0x00}));
    // Starts non-empty so the test can tell that reading an absent text clears the target and does
    // not just leave it alone.
    std::string s = "x";
    WireReader r(none);
    EXPECT_TRUE(NetArgCodec<std::string>::Read(r, s));
    EXPECT_EQ(s, "");
    auto fixed = Bytes([](WireWriter& w) { NetArgCodec<FixedString128>::Write(w, FixedString128("ab")); });
    EXPECT_EQ(fixed, (std::vector<uint8_t>{0x02, 'a', 'b'}));
    // 0x80 0x01 is a length of 128, one more than the fixed text holds. All 128 bytes follow, so
    // the refusal comes from the capacity and not from running out of input.
    std::vector<uint8_t> tooLong{0x80, 0x01};
    tooLong.resize(2 + 128, 'a');
    FixedString128 f;
    WireReader fr(tooLong);
    EXPECT_FALSE(NetArgCodec<FixedString128>::Read(fr, f));
}

// At most 127 bytes are kept, and a character that would cross that limit is left out whole.
// Cutting 64 two-byte characters at 127 would split the last one, so 126 bytes remain; 125 letters
// plus a four-byte character keep only the letters.
TEST(WireFormat, FixedTextIsCutAtACharacterBoundary) {
    EXPECT_EQ(FixedString128(std::string(127, 'a')).Size(), 127u);
    EXPECT_EQ(FixedString128(std::string(200, 'a')).Size(), 127u);
    std::string accents;
    for (int i = 0; i < 64; ++i)
        accents += "é"; // 128 bytes of two-byte characters
    FixedString128 cut(accents);
    EXPECT_EQ(cut.Size(), 126u);
    EXPECT_TRUE(WireReader::IsValidUtf8(cut.View()));
    std::string sprout = std::string(125, 'x') + "🌱"; // the 4-byte character does not fit
    EXPECT_EQ(FixedString128(sprout).View(), std::string(125, 'x'));
}

TEST(WireFormat, MessagesRoundTripAndEveryTruncationIsRefused) {
    std::vector<uint8_t> state{1, 2, 3};
    SpawnMsg s;
    s.objectId = 300;
    s.sceneIndex = 2;
    s.templateName = "Pot";
    s.ownerClientId = 3;
    s.isPlayerObject = true;
    s.destroyWithScene = false;
    s.parentKind = NetParentKind::Object;
    s.parentId = 12;
    s.position = {1, 2, 3};
    s.rotation = {0, 0.7071f, 0, 0.7071f};
    s.scale = {2, 2, 2};
    s.state = state;
    TransformStateMsg t;
    t.objectId = 5;
    t.flags = TransformStateMsg::kPosition | TransformStateMsg::kScale;
    t.position = {4, 5, 6};
    t.scale = {1, 2, 1};
    ParentMsg p;
    p.objectId = 9;
    p.kind = NetParentKind::Keep;
    CallMsg bySlot{false, 300, 2, 0, {}, 3};
    CallMsg byId{true, 300, 2, 0x11110001, {}, 0};
    const std::vector<NetMessage> messages = {HelloMsg{1, 0xabcdef0123ull},
                                              WelcomeMsg{4},
                                              RefuseMsg{"no"},
                                              SceneLoadMsg{"Island"},
                                              s,
                                              DespawnMsg{7, false},
                                              SyncDoneMsg{},
                                              OwnershipMsg{7, 2},
                                              p,
                                              t,
                                              bySlot,
                                              byId};
    for (const auto& m : messages) {
        std::vector<uint8_t> bytes;
        WireWriter w(bytes);
        EncodeNetMessage(m, w);
        NetMessage back;
        std::string error;
        ASSERT_TRUE(DecodeNetMessage(bytes, back, error)) << error;
        // The index tells which message type the variant holds, so a message decoded as another
        // type is caught even before the bytes are compared.
        EXPECT_EQ(back.index(), m.index());
        std::vector<uint8_t> again;
        WireWriter w2(again);
        EncodeNetMessage(back, w2);
        // Encoding the decoded message again and comparing bytes covers every field that is
        // written, without a comparison for each message type.
        EXPECT_EQ(again, bytes);
        // These checks come before the truncation loop, which decodes into the same variable and
        // may replace the call this pointer refers to.
        if (auto* call = std::get_if<CallMsg>(&back)) {
            const CallMsg& sent = std::get<CallMsg>(m);
            EXPECT_EQ(call->slot, sent.slot);
            EXPECT_EQ(call->wireId, sent.wireId);
            EXPECT_EQ(call->objectId, sent.objectId);
            EXPECT_EQ(call->component, sent.component);
            // A call named by slot spends one byte on it where the wire id takes four (and its slot 0).
            EXPECT_EQ(bytes.size(), sent.slot ? 5u : 9u);
        }
        // Messages whose tail is free-form (spawn state) may decode when cut inside the tail.
        size_t fixedPart = std::holds_alternative<SpawnMsg>(m) ? bytes.size() - state.size() : bytes.size();
        // Tries every shorter prefix, starting with no bytes at all. For the spawn message the
        // three state bytes at the end are left out of the range.
        for (size_t n = 0; n < fixedPart; ++n) {
            std::string e;
            EXPECT_FALSE(DecodeNetMessage(std::span(bytes.data(), n), back, e)) << "cut at " << n;
        }
    }
}

// Three 300-byte messages fit in a packet of 1000 and a fourth does not, so seven are spread over
// three packets as 3, 3 and 1.
TEST(WireFormat, BatchesStayUnderTheLimitAndSplitBack) {
    NetBatch batch(1000);
    std::vector<uint8_t> m(300, 0x0a);
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(batch.Append(m));
    // Refused although it is one byte shorter than the limit. The refusal must not disturb what is
    // already queued, which the total of seven below confirms.
    EXPECT_FALSE(batch.Append(std::vector<uint8_t>(999, 1)));
    auto packets = batch.Take();
    ASSERT_EQ(packets.size(), 3u);
    size_t total = 0;
    for (auto& p : packets) {
        EXPECT_LE(p.size(), 1000u);
        std::vector<std::span<const uint8_t>> parts;
        std::string error;
        ASSERT_TRUE(SplitNetPacket(p, parts, error));
        total += parts.size();
    }
    EXPECT_EQ(total, 7u);
    // Taking the packets also empties the batch, so it can be filled again without sending
    // anything twice.
    EXPECT_TRUE(batch.Empty());
    std::vector<std::span<const uint8_t>> parts;
    std::string error;
    EXPECT_FALSE(SplitNetPacket(std::vector<uint8_t>{0x00}, parts, error));
    EXPECT_FALSE(SplitNetPacket(std::vector<uint8_t>(kMaxNetPacket + 1, 1), parts, error));
}

} // namespace bramble
