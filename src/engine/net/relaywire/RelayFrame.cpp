/*
 * Translates between relay frames and their bytes. A frame is a type byte followed by fields in
 * little-endian order; DecodeRelayFrame picks the fields by type, and an encoder for each kind of
 * frame writes the same layout. Requests are padded to one fixed size, while other frames must end
 * where their fields end, except Data, whose payload takes whatever is left. A change to a layout
 * therefore has to be made in the encoder and in the matching case together.
 */
#include "engine/net/relaywire/RelayFrame.h"
#include "engine/net/relaywire/ByteReader.h"
#include "engine/net/relaywire/ByteWriter.h"
#include "engine/net/relaywire/JoinCode.h"
#include <algorithm>

namespace bramble {
namespace {

// Stores the reason if the caller wants one and gives the empty result, so each check can be a
// single return.
std::optional<RelayFrame> Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return std::nullopt;
}

// The frames that must have exactly kRelayRequestSize bytes; a new request type has to be added
// here and padded in its encoder.
bool IsRequest(RelayFrameType t) {
    return t == RelayFrameType::CreateAllocation || t == RelayFrameType::JoinByCode ||
           t == RelayFrameType::Bind;
}

// Begins a frame with its type byte. The reserve is only capacity, so a wrong value costs an
// allocation but does not change the frame.
std::vector<uint8_t> Start(RelayFrameType type, size_t reserve) {
    std::vector<uint8_t> out;
    out.reserve(reserve);
    out.push_back(uint8_t(type));
    return out;
}

} // namespace

std::optional<RelayFrame> DecodeRelayFrame(std::span<const uint8_t> bytes, std::string* why) {
    if (bytes.empty()) return Fail(why, "empty frame");
    if (bytes.size() > kRelayMaxFrameSize) return Fail(why, "frame too large");
    RelayFrame f;
    // Any byte is cast here, known or not; one without a case leaves the switch and is refused at
    // the end.
    f.type = RelayFrameType(bytes[0]);
    ByteReader r(bytes.subspan(1));
    // Checked before any field is read, so a request that is a byte too short or too long is
    // refused whatever it holds.
    if (IsRequest(f.type) && bytes.size() != kRelayRequestSize) return Fail(why, "request not padded");
    switch (f.type) {
    // The request cases do not look at what remains after their fields, because that is padding.
    case RelayFrameType::CreateAllocation:
        if (!r.U8(f.maxConnections)) return Fail(why, "short frame");
        return f;
    case RelayFrameType::JoinByCode: {
        uint8_t len = 0;
        if (!r.U8(len)) return Fail(why, "short frame");
        // Checked before the resize. The code's alphabet is not checked here, so a decoded code
        // can still be one that does not exist.
        if (len > kRelayMaxCodeBytes) return Fail(why, "code too long");
        f.code.resize(len);
        if (!r.Bytes(reinterpret_cast<uint8_t*>(f.code.data()), len)) return Fail(why, "short frame");
        return f;
    }
    case RelayFrameType::Bind:
        if (!r.U64(f.allocationId) || !r.Bytes(f.token.data(), f.token.size()))
            return Fail(why, "short frame");
        return f;
    // These three share one layout: the type and a 4-byte connection id, 5 bytes in all.
    case RelayFrameType::Kick:
    case RelayFrameType::PeerJoined:
    case RelayFrameType::PeerLeft:
        if (!r.U32(f.connectionId) || r.Remaining() != 0) return Fail(why, "bad length");
        return f;
    case RelayFrameType::Data:
        if (!r.U32(f.connectionId)) return Fail(why, "short frame");
        // The payload may be empty. Rest gives a view into the bytes passed in, not a copy.
        f.payload = r.Rest();
        return f;
    case RelayFrameType::AllocationCreated: {
        // Sized first because the characters are read straight into the string.
        f.code.resize(kJoinCodeLength);
        if (!r.U64(f.allocationId) || !r.U8(f.maxConnections) ||
            !r.Bytes(reinterpret_cast<uint8_t*>(f.code.data()), kJoinCodeLength) ||
            !r.Bytes(f.token.data(), f.token.size()) || r.Remaining() != 0)
            return Fail(why, "bad length");
        if (!IsWellFormedJoinCode(f.code)) return Fail(why, "bad join code");
        return f;
    }
    case RelayFrameType::JoinAccepted:
        if (!r.U64(f.allocationId) || !r.Bytes(f.token.data(), f.token.size()) || r.Remaining() != 0)
            return Fail(why, "bad length");
        return f;
    case RelayFrameType::BindAccepted: {
        // Read as a plain number and cast only after it is known to be one of the two roles.
        uint8_t role = 0;
        if (!r.U8(role) || !r.U32(f.connectionId) || !r.U8(f.maxConnections) || !r.U16(f.forwardPort) || !r.U16(f.forwardSlot) ||
            !r.Bytes(f.forwardKey.data(), f.forwardKey.size()) || r.Remaining() != 0)
            return Fail(why, "bad length");
        if (role != uint8_t(RelayRole::Host) && role != uint8_t(RelayRole::Visitor))
            return Fail(why, "bad role");
        f.role = RelayRole(role);
        return f;
    }
    case RelayFrameType::Refused: {
        uint8_t reason = 0;
        if (!r.U8(f.requestType) || !r.U8(reason) || r.Remaining() != 0) return Fail(why, "bad length");
        // A range check, which relies on Malformed being the lowest reason and Unavailable the
        // highest; a reason added outside them would be refused.
        if (reason < uint8_t(RelayRefusal::Malformed) || reason > uint8_t(RelayRefusal::Unavailable))
            return Fail(why, "bad reason");
        f.reason = RelayRefusal(reason);
        return f;
    }
    case RelayFrameType::HostLeft:
    case RelayFrameType::HostAway:
    case RelayFrameType::HostBack:
        if (r.Remaining() != 0) return Fail(why, "bad length");
        return f;
    case RelayFrameType::Redirect: {
        uint8_t lo = 0, hi = 0, len = 0;
        if (!r.U8(lo) || !r.U8(hi) || !r.U8(len)) return Fail(why, "short frame");
        f.relayPort = uint16_t(lo | (hi << 8));
        // The host must fill the rest of the frame exactly, so the read below cannot fall short
        // and nothing may follow it.
        if (len == 0 || len > kRelayMaxRedirectHost || r.Remaining() != len || f.relayPort == 0)
            return Fail(why, "bad redirect");
        f.relayHost.resize(len);
        r.Bytes(reinterpret_cast<uint8_t*>(f.relayHost.data()), len);
        // Only visible ASCII passes, without spaces. Bytes from 0x80 up fail either way: as
        // negative values where char is signed, as values above '~' where it is not.
        for (char c : f.relayHost)
            if (c <= ' ' || c > '~') return Fail(why, "bad redirect host");
        return f;
    }
    }
    return Fail(why, "unknown frame type");
}

std::vector<uint8_t> EncodeCreateAllocation(uint8_t maxConnections) {
    auto out = Start(RelayFrameType::CreateAllocation, kRelayRequestSize);
    ByteWriter w(out);
    w.U8(maxConnections);
    // Counts the type byte too, so the whole frame comes out at the size the decoder demands.
    w.PadTo(kRelayRequestSize);
    return out;
}

std::vector<uint8_t> EncodeJoinByCode(std::string_view code) {
    auto out = Start(RelayFrameType::JoinByCode, kRelayRequestSize);
    ByteWriter w(out);
    // A longer code is cut to the limit instead of being reported, so the length byte and the
    // bytes after it agree.
    size_t len = code.size() > kRelayMaxCodeBytes ? kRelayMaxCodeBytes : code.size();
    w.U8(uint8_t(len));
    w.Bytes({reinterpret_cast<const uint8_t*>(code.data()), len});
    w.PadTo(kRelayRequestSize);
    return out;
}

std::vector<uint8_t> EncodeBind(uint64_t allocationId, const RelayToken& token) {
    auto out = Start(RelayFrameType::Bind, kRelayRequestSize);
    ByteWriter w(out);
    w.U64(allocationId);
    w.Bytes(token);
    w.PadTo(kRelayRequestSize);
    return out;
}

std::vector<uint8_t> EncodeKick(uint32_t connectionId) {
    auto out = Start(RelayFrameType::Kick, 5);
    // The temporary writer only refers to out, so the bytes remain after it is gone.
    ByteWriter(out).U32(connectionId);
    return out;
}

std::vector<uint8_t> EncodeData(uint32_t connectionId, std::span<const uint8_t> payload) {
    auto out = Start(RelayFrameType::Data, kRelayDataHeaderSize + payload.size());
    ByteWriter w(out);
    w.U32(connectionId);
    w.Bytes(payload);
    return out;
}

std::vector<uint8_t> EncodeAllocationCreated(uint64_t allocationId, uint8_t maxConnections,
                                             std::string_view code, const RelayToken& hostToken) {
    auto out = Start(RelayFrameType::AllocationCreated, 48);
    ByteWriter w(out);
    w.U64(allocationId);
    w.U8(maxConnections);
    // The decoder expects exactly kJoinCodeLength characters with no length byte, so the code is
    // cut or filled with spaces. A filled code keeps the layout intact, but the decoder refuses
    // it, as a space is not in the alphabet.
    std::string fixed(code.substr(0, kJoinCodeLength));
    fixed.resize(kJoinCodeLength, ' ');
    w.Bytes({reinterpret_cast<const uint8_t*>(fixed.data()), fixed.size()});
    w.Bytes(hostToken);
    return out;
}

std::vector<uint8_t> EncodeJoinAccepted(uint64_t allocationId, const RelayToken& visitorToken) {
    auto out = Start(RelayFrameType::JoinAccepted, 41);
    ByteWriter w(out);
    w.U64(allocationId);
    w.Bytes(visitorToken);
    return out;
}

std::vector<uint8_t> EncodeBindAccepted(RelayRole role, uint32_t connectionId, uint8_t maxConnections,
                                       uint16_t forwardPort, uint16_t forwardSlot,
                                       const std::array<uint8_t, 16>& forwardKey) {
    // One type byte and 26 of fields: 1 + 4 + 1 + 2 + 2 + 16.
    auto out = Start(RelayFrameType::BindAccepted, 27);
    ByteWriter w(out);
    w.U8(uint8_t(role));
    w.U32(connectionId);
    w.U8(maxConnections);
    w.U16(forwardPort);
    w.U16(forwardSlot);
    w.Bytes(forwardKey);
    return out;
}

std::vector<uint8_t> EncodeRefused(RelayFrameType request, RelayRefusal reason) {
    auto out = Start(RelayFrameType::Refused, 3);
    // The decoder hands this back as a plain byte, without checking that it names a request.
    out.push_back(uint8_t(request));
    out.push_back(uint8_t(reason));
    return out;
}

// Made for PeerJoined and PeerLeft. The type is written as given, so the caller must pass one
// whose body is just a connection id.
std::vector<uint8_t> EncodePeerEvent(RelayFrameType type, uint32_t connectionId) {
    auto out = Start(type, 5);
    ByteWriter(out).U32(connectionId);
    return out;
}

// This frame and the two after it are a type byte alone; the decoder refuses them with anything
// behind it.
std::vector<uint8_t> EncodeHostLeft() {
    return Start(RelayFrameType::HostLeft, 1);
}

std::vector<uint8_t> EncodeHostAway() {
    return Start(RelayFrameType::HostAway, 1);
}

std::vector<uint8_t> EncodeHostBack() {
    return Start(RelayFrameType::HostBack, 1);
}

std::vector<uint8_t> EncodeRedirect(std::string_view relayHost, uint16_t relayPort) {
    auto out = Start(RelayFrameType::Redirect, kRelayRequestSize);
    // Cut to the longest host the decoder takes. An empty host or a zero port is still written
    // here, but refused on decoding.
    size_t len = std::min(relayHost.size(), kRelayMaxRedirectHost);
    out.push_back(uint8_t(relayPort));
    out.push_back(uint8_t(relayPort >> 8));
    out.push_back(uint8_t(len));
    out.insert(out.end(), relayHost.begin(), relayHost.begin() + std::ptrdiff_t(len));
    return out;
}

// Changes the connection id of an encoded Data frame in place, so it can be passed on without
// copying the payload. The type byte is not checked, and a frame shorter than the header is left
// unchanged.
void RewriteDataConnection(std::span<uint8_t> frame, uint32_t connectionId) {
    if (frame.size() < kRelayDataHeaderSize) return;
    // Bytes 1 to 4, lowest first, as U32 writes them: 0x01020304 becomes 04 03 02 01.
    for (size_t i = 0; i < 4; ++i)
        frame[1 + i] = uint8_t(connectionId >> (8 * i));
}

// The texts are literals, so the returned views stay valid. A value outside the enum gives
// "unknown".
std::string_view RelayRefusalName(RelayRefusal reason) {
    switch (reason) {
    case RelayRefusal::Malformed:
        return "malformed";
    case RelayRefusal::NotFound:
        return "not found";
    case RelayRefusal::Full:
        return "allocation full";
    case RelayRefusal::TooManyAttempts:
        return "too many attempts";
    case RelayRefusal::BadToken:
        return "bad token";
    case RelayRefusal::NoCapacity:
        return "no capacity";
    case RelayRefusal::BadRequest:
        return "bad request";
    case RelayRefusal::Unavailable:
        return "registry unavailable";
    }
    return "unknown";
}

} // namespace bramble
