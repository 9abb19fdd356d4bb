/*
 * Parses the registry's URL strictly, rejecting whatever is not a plain host with an optional
 * port.
 */
#include "relay/RedisAddress.h"
#include <charconv>

namespace bramble {

std::optional<RedisAddress> RedisAddress::Parse(std::string_view url) {
    constexpr std::string_view scheme = "redis://";
    if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
    url.remove_prefix(scheme.size());
    if (!url.empty() && url.back() == '/') url.remove_suffix(1);
    RedisAddress a;
    auto colon = url.rfind(':');
    // Without a colon this takes the whole text and the default port stays.
    std::string_view host = url.substr(0, colon);
    if (colon != std::string_view::npos) {
        auto portText = url.substr(colon + 1);
        unsigned port = 0;
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The end check refuses trailing characters: "6380" passes, "6380x" stops at the x and
        // fails.
        if (ec != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535)
            return std::nullopt;
        a.port = uint16_t(port);
    }
    // Refuses paths, credentials and queries instead of taking them as part of the host.
    if (host.empty() || host.find_first_of("/@?# ") != std::string_view::npos) return std::nullopt;
    a.host = std::string(host);
    return a;
}

} // namespace bramble
