#pragma once
#include <string>

namespace bramble {

class Log;
class Preferences;

// The local player's money beside the plot file, under the preferences key "Money" as text.
// Written in the invariant form; read back with a point or a decimal comma, so a device that
// changes its language keeps the money.
class MoneyPreference {
public:
    static constexpr const char* kKey = "Money";
    static constexpr double kDefault = 20.0;

    // Stores the value and flushes the store; false when the flush failed.
    static bool Save(Preferences& prefs, double money);
    // The stored money. When the key is absent or its text is not a finite number (logged, the
    // key is left as it is), the preferences backup's money; kDefault when neither is usable.
    static double Load(Preferences& prefs, Log& log);
    static std::string Format(double money);
};

} // namespace bramble
