/*
 * Splits "host:port" text at its last colon and checks the port strictly.
 */
#include "engine/net/enet/RelayEndpoint.h"
#include <charconv>

namespace bramble {

std::optional<RelayEndpoint> RelayEndpoint::Parse(std::string_view text) {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view portText = text.substr(colon + 1);
    unsigned port = 0;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // Parsing into a wider type catches 70000, which 16 bits would turn into 4464; "80x" fails
    // because parsing stops before the end.
    if (ec != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535)
        return std::nullopt;
    RelayEndpoint e;
    e.host = std::string(text.substr(0, colon));
    e.port = uint16_t(port);
    return e;
}

} // namespace bramble
