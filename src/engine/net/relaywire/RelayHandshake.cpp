/*
 * Builds and parses the datagrams that come before an ENet connection. Each encoder starts from
 * the same four bytes, two tags, the kind and a zero, and a cookie request or cookie then adds one
 * 32-bit value. The decoder ignores the fourth byte but insists on the exact length for the kind,
 * so a truncated or extended datagram yields nothing.
 */
#include "engine/net/relaywire/RelayHandshake.h"
#include "engine/net/relaywire/ByteReader.h"
#include "engine/net/relaywire/ByteWriter.h"
#include "engine/net/relaywire/RelayFrame.h"

namespace bramble {
namespace {

// The four starting bytes plus the 32-bit cookie.
constexpr size_t kCookieSize = 8;
constexpr size_t kBusySize = 4;

std::vector<uint8_t> Start(HandshakeKind kind) {
    std::vector<uint8_t> out{kHandshakeTag0, kHandshakeTag1, uint8_t(kind), 0};
    return out;
}

} // namespace

bool IsHandshakeDatagram(std::span<const uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == kHandshakeTag0 && bytes[1] == kHandshakeTag1;
}

std::optional<HandshakeDatagram> DecodeHandshake(std::span<const uint8_t> bytes) {
    // Two tag bytes alone pass IsHandshakeDatagram, so the length is checked before the kind is
    // read and the first four bytes are skipped.
    if (!IsHandshakeDatagram(bytes) || bytes.size() < 4) return std::nullopt;
    HandshakeDatagram d;
    // The cast can give a value the enum doesn't declare; it matches no case and reaches the final
    // return.
    d.kind = HandshakeKind(bytes[2]);
    ByteReader r(bytes.subspan(4));
    switch (d.kind) {
    case HandshakeKind::CookieRequest:
        // Padded so that no answer is larger than the question: the relay cannot be used to
        // amplify a flood towards a spoofed address.
        if (bytes.size() != kRelayRequestSize || !r.U32(d.protocol)) return std::nullopt;
        return d;
    case HandshakeKind::Cookie:
        if (bytes.size() != kCookieSize || !r.U32(d.cookie)) return std::nullopt;
        return d;
    case HandshakeKind::Busy:
        if (bytes.size() != kBusySize) return std::nullopt;
        return d;
    }
    return std::nullopt;
}

std::vector<uint8_t> EncodeCookieRequest(uint32_t protocol) {
    auto out = Start(HandshakeKind::CookieRequest);
    ByteWriter w(out);
    w.U32(protocol);
    w.PadTo(kRelayRequestSize);
    return out;
}

std::vector<uint8_t> EncodeCookie(uint32_t cookie) {
    auto out = Start(HandshakeKind::Cookie);
    ByteWriter(out).U32(cookie);
    return out;
}

std::vector<uint8_t> EncodeBusy() {
    return Start(HandshakeKind::Busy);
}

} // namespace bramble
