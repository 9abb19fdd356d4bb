#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bramble {

// Where a relay listens.
struct RelayEndpoint {
    std::string host = "127.0.0.1";
    uint16_t port = 0;

    std::string ToString() const { return host + ":" + std::to_string(port); }
    // "host:port" with a port in 1..65535; nothing otherwise.
    static std::optional<RelayEndpoint> Parse(std::string_view text);
};

// The port a game's own relay listens on, and where a visitor looks when no relay is configured.
inline constexpr uint16_t kDefaultRelayPort = 47810;

} // namespace bramble
