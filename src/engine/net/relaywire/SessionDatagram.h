#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bramble {

// The end-to-end layer between a host and one visitor, carried inside relay Data frames. The
// handshake messages carry an ephemeral key-exchange key signed by the sender's device identity;
// Data carries a counter and an AEAD ciphertext whose tag covers the header.
enum class SessionType : uint8_t { Hello = 1, HelloAck = 2, Data = 3 };

inline constexpr uint8_t kSessionVersion = 1;
inline constexpr size_t kSessionKeySize = 32;
inline constexpr size_t kSessionSignatureSize = 64;
inline constexpr size_t kSessionHandshakeSize = 2 + 2 * kSessionKeySize + kSessionSignatureSize;
inline constexpr size_t kSessionDataHeaderSize = 9;
inline constexpr size_t kSessionTagSize = 16;
inline constexpr size_t kSessionOverhead = kSessionDataHeaderSize + kSessionTagSize;

struct SessionHandshake {
    std::array<uint8_t, kSessionKeySize> ephemeralKey{};
    std::array<uint8_t, kSessionKeySize> identityKey{};
    std::array<uint8_t, kSessionSignatureSize> signature{};
};

struct SessionDatagram {
    SessionType type = SessionType::Data;
    SessionHandshake handshake;          // Hello, HelloAck
    uint64_t counter = 0;                // Data
    std::span<const uint8_t> header;     // Data: the bytes the tag authenticates
    std::span<const uint8_t> ciphertext; // Data: includes the tag
};

std::optional<SessionDatagram> DecodeSessionDatagram(std::span<const uint8_t> bytes,
                                                     std::string* why = nullptr);
std::vector<uint8_t> EncodeSessionHandshake(SessionType type, const SessionHandshake& h);
// Writes the Data header; the caller appends the ciphertext.
void EncodeSessionDataHeader(uint64_t counter, std::vector<uint8_t>& out);

} // namespace bramble
