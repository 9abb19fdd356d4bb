/*
 * Turns raw datagrams into a typed SessionDatagram and writes the matching bytes for sending. The
 * decoder reads the type byte first, then either copies out the fixed-size handshake fields or
 * splits a Data message into header and ciphertext. No signature or tag is verified here, so a
 * decoded result is only well formed.
 */
#include "engine/net/relaywire/SessionDatagram.h"
#include "engine/net/relaywire/ByteReader.h"
#include "engine/net/relaywire/ByteWriter.h"

namespace bramble {
namespace {

std::optional<SessionDatagram> Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return std::nullopt;
}

} // namespace

std::optional<SessionDatagram> DecodeSessionDatagram(std::span<const uint8_t> bytes, std::string* why) {
    ByteReader r(bytes);
    uint8_t type = 0;
    if (!r.U8(type)) return Fail(why, "empty datagram");
    SessionDatagram d;
    switch (SessionType(type)) {
    case SessionType::Hello:
    case SessionType::HelloAck: {
        uint8_t version = 0;
        if (bytes.size() != kSessionHandshakeSize) return Fail(why, "bad handshake length");
        // The exact length check above (2 + 2 * 32 + 64 = 130 bytes) covers this read and the
        // three below, so their results go unchecked.
        r.U8(version);
        if (version != kSessionVersion) return Fail(why, "unknown session version");
        r.Bytes(d.handshake.ephemeralKey.data(), kSessionKeySize);
        r.Bytes(d.handshake.identityKey.data(), kSessionKeySize);
        r.Bytes(d.handshake.signature.data(), kSessionSignatureSize);
        d.type = SessionType(type);
        return d;
    }
    case SessionType::Data:
        if (!r.U64(d.counter)) return Fail(why, "short data header");
        if (d.counter == 0) return Fail(why, "counter zero");
        // Exactly 16 bytes left is accepted: a tag around an empty payload, 25 bytes in total.
        if (r.Remaining() < kSessionTagSize) return Fail(why, "short ciphertext");
        d.type = SessionType::Data;
        // A view into the caller's buffer, which must outlive the returned datagram.
        d.header = bytes.first(kSessionDataHeaderSize);
        d.ciphertext = r.Rest();
        return d;
    }
    return Fail(why, "unknown datagram type");
}

std::vector<uint8_t> EncodeSessionHandshake(SessionType type, const SessionHandshake& h) {
    std::vector<uint8_t> out;
    out.reserve(kSessionHandshakeSize);
    ByteWriter w(out);
    w.U8(uint8_t(type));
    w.U8(kSessionVersion);
    w.Bytes(h.ephemeralKey);
    w.Bytes(h.identityKey);
    w.Bytes(h.signature);
    return out;
}

void EncodeSessionDataHeader(uint64_t counter, std::vector<uint8_t>& out) {
    ByteWriter w(out);
    w.U8(uint8_t(SessionType::Data));
    w.U64(counter);
}

} // namespace bramble
