#pragma once
#include <string>

namespace bramble {

// Where the device is, as far as consent goes: the region of the system locale.
namespace ConsentRegion {
// The two-letter region of the user's preferred locale ("DE" for de_DE.UTF-8), empty when the
// system names none. Reads LC_ALL, LC_MESSAGES and LANG, in that order.
std::string FromSystemLocale();
// The region of a locale name such as "de_DE.UTF-8", "pt-BR" or "fr_FR@euro"; empty for "C".
std::string OfLocaleName(const std::string& locale);
// Whether the law there asks for the user's consent before personalised ads: the European
// Economic Area, the United Kingdom and Switzerland.
bool RequiresConsent(const std::string& region);
} // namespace ConsentRegion

} // namespace bramble
