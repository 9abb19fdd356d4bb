/*
 * Accepts a code only if its length matches and every character is in the alphabet.
 */
#include "engine/net/relaywire/JoinCode.h"

namespace bramble {

bool IsWellFormedJoinCode(std::string_view code) {
    if (code.size() != kJoinCodeLength) return false;
    for (char c : code)
        if (kJoinCodeAlphabet.find(c) == std::string_view::npos) return false;
    return true;
}

} // namespace bramble
