#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bramble {

// Where a fleet's registry runs.
struct RedisAddress {
    std::string host;
    uint16_t port = 6379;
    // "redis://HOST:PORT" (the port may be left out); nothing for anything else.
    static std::optional<RedisAddress> Parse(std::string_view url);
    std::string ToString() const { return "redis://" + host + ":" + std::to_string(port); }
};

} // namespace bramble
