#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace bramble {

// Datagrams a client and a relay exchange before any ENet connection exists: the client asks for a
// cookie, the relay answers with one computed from the client's address alone (it keeps nothing),
// and the client's ENet connect carries the cookie as its connect data. A spoofed source never
// sees the cookie, so it cannot make the relay hold a connection.
//
// Their first byte sets the bit ENet uses for a compressed header, which neither side ever sends,
// so these datagrams can never be taken for ENet traffic or the other way round.
enum class HandshakeKind : uint8_t {
    CookieRequest = 'Q', // client: the relay protocol it speaks, padded to kRelayRequestSize
    Cookie = 'C',        // relay: the cookie for the sender's address
    Busy = 'B',          // relay: this address (or its network) holds all the connections it may
};

inline constexpr uint8_t kHandshakeTag0 = 0x42; // 'B': ENet's "compressed" flag set, "sent time" clear
inline constexpr uint8_t kHandshakeTag1 = 'R';

struct HandshakeDatagram {
    HandshakeKind kind = HandshakeKind::CookieRequest;
    uint32_t protocol = 0; // CookieRequest
    uint32_t cookie = 0;   // Cookie
};

// True for the first bytes of any handshake datagram (well formed or not).
bool IsHandshakeDatagram(std::span<const uint8_t> bytes);
// Nothing for a wrong length, an unknown kind or an unpadded request.
std::optional<HandshakeDatagram> DecodeHandshake(std::span<const uint8_t> bytes);

std::vector<uint8_t> EncodeCookieRequest(uint32_t protocol);
std::vector<uint8_t> EncodeCookie(uint32_t cookie);
std::vector<uint8_t> EncodeBusy();

} // namespace bramble
