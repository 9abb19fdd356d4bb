#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace bramble {

// Datagrams the relay forwards between a host and one of its visitors without holding a
// connection of its own in between: a fixed header that the relay checks, then the end-to-end
// session datagram, which it never reads. The header names the sender's slot on the relay, the
// visitor of the pair (the sender when a visitor sends, the recipient when the host does), a
// counter the relay sees once only, and a MAC under the key the relay handed the sender at bind.
// Like the handshake datagrams, the first byte sets ENet's "compressed" header bit, which neither
// side ever sends, so these are never taken for ENet traffic.
inline constexpr uint8_t kForwardTag0 = 0x42;
inline constexpr uint8_t kForwardTag1 = 'F';
inline constexpr size_t kForwardKeySize = 16;
inline constexpr size_t kForwardMacSize = 8;
// The MAC covers the bytes before it: tags, slot, connection and counter.
inline constexpr size_t kForwardMacCovers = 2 + 2 + 4 + 8;
inline constexpr size_t kForwardHeaderSize = kForwardMacCovers + kForwardMacSize;
// Kept under the smallest MTU an IPv6 path guarantees, so no datagram is ever split by IP.
inline constexpr size_t kForwardMaxDatagram = 1232;

using ForwardKey = std::array<uint8_t, kForwardKeySize>;

struct ForwardHeader {
    uint16_t slot = 0;
    uint32_t connection = 0;
    uint64_t counter = 0;
    std::array<uint8_t, kForwardMacSize> mac{};
};

// True for the first bytes of any forwarded datagram (well formed or not).
bool IsForwardDatagram(std::span<const uint8_t> bytes);
// Nothing for a datagram shorter than the header or longer than kForwardMaxDatagram.
std::optional<ForwardHeader> DecodeForwardHeader(std::span<const uint8_t> bytes);
// Clears out and writes the header with a zero MAC; the sender writes the MAC at
// out[kForwardMacCovers] and appends its payload.
void EncodeForwardHeader(const ForwardHeader& h, std::vector<uint8_t>& out);

} // namespace bramble
