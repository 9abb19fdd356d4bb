#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bramble {

// What a host says on the local network about its game: the code to join with, a name to show,
// where its relay listens and an id of this hosting (to tell two hosts with one code apart). It
// carries nothing secret: joining still goes through the relay's join checks and encryption. The
// relay's address is the address the announcement came from, never one it names.
struct LanAnnouncement {
    static constexpr size_t kMaxCode = 16;
    static constexpr size_t kMaxName = 32;
    static constexpr size_t kMaxBytes = 4 + 1 + 8 + 2 + 1 + kMaxCode + 1 + kMaxName;

    std::array<uint8_t, 8> instance{};
    std::string code;
    std::string name;
    uint16_t relayPort = 0;

    std::vector<uint8_t> Encode() const;
    // Nothing for anything that is not an announcement of this version, with a reason.
    static std::optional<LanAnnouncement> Decode(std::span<const uint8_t> datagram, std::string* why = nullptr);
};

} // namespace bramble
