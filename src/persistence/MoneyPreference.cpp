#include "persistence/MoneyPreference.h"
#include "engine/core/Log.h"
#include "engine/core/TextCodec.h"
#include "engine/storage/Preferences.h"
#include <cmath>

namespace bramble {

std::string MoneyPreference::Format(double money) {
    return TextCodec::FormatDouble(money);
}

bool MoneyPreference::Save(Preferences& prefs, double money) {
    prefs.SetString(kKey, Format(money));
    return prefs.FlushIfChanged();
}

namespace {
// NaN or infinity would poison every price check that follows.
bool ParseMoney(const std::string& text, double& value) {
    return TextCodec::ParseDouble(text, value) && std::isfinite(value);
}
} // namespace

double MoneyPreference::Load(Preferences& prefs, Log& log) {
    double value = 0;
    bool stored = prefs.HasKey(kKey);
    std::string text = prefs.GetString(kKey);
    if (stored && ParseMoney(text, value)) return value;
    if (stored)
        log.Warning(Str("the stored money \"", TextCodec::SanitizeUtf8(text.substr(0, 64)), "\" is not a number"));
    // The backup holds the money of the save before; better than starting over.
    if (std::optional<std::string> old = prefs.GetBackupString(kKey); old && ParseMoney(*old, value)) {
        log.Warning(Str("the money is taken from the preferences backup: ", Format(value)));
        return value;
    }
    if (stored) log.Warning(Str("starting with ", Format(kDefault), " money"));
    return kDefault;
}

} // namespace bramble
