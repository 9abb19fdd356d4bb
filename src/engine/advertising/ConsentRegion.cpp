/*
 * Derives a two-letter region from the locale environment variables and looks it up in a fixed
 * list of regions that need consent.
 */
#include "engine/advertising/ConsentRegion.h"
#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace bramble::ConsentRegion {

std::string OfLocaleName(const std::string& locale) {
    size_t end = locale.find_first_of(".@");
    // Encoding and modifier are cut first: "de_DE.UTF-8" becomes "de_DE", and the part after the
    // separator is "DE".
    std::string_view name(locale.data(), end == std::string::npos ? locale.size() : end);
    size_t sep = name.find_first_of("_-");
    if (sep == std::string_view::npos) return {};
    std::string_view region = name.substr(sep + 1);
    if (region.size() != 2 || !std::all_of(region.begin(), region.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        }))
        return {};
    std::string out(region);
    // RequiresConsent compares exactly against capitals, so "de_de" must come out as "DE".
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::string FromSystemLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first non-empty variable decides, even if it names no region: LC_ALL=C gives an
        // empty result without a look at LANG.
        if (value && *value) return OfLocaleName(value);
    }
    return {};
}

bool RequiresConsent(const std::string& region) {
    static constexpr std::string_view kRegions[] = {
        "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "GR", "HU", "IE",
        "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT", "RO", "SK", "SI", "ES", "SE", // the EU
        "IS", "LI", "NO",                                                             // the rest of the EEA
        "GB", "CH"};
    return std::find(std::begin(kRegions), std::end(kRegions), region) != std::end(kRegions);
}

} // namespace bramble::ConsentRegion
