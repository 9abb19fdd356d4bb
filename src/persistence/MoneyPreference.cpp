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
    return prefs.Flush();
}

double MoneyPreference::Load(Preferences& prefs, Log& log) {
    if (!prefs.HasKey(kKey)) return kDefault;
    std::string text = prefs.GetString(kKey);
    double value = 0;
    // NaN or infinity would poison every price check that follows.
    if (TextCodec::ParseDouble(text, value) && std::isfinite(value)) return value;
    log.Warning(Str("the stored money \"", TextCodec::SanitizeUtf8(text.substr(0, 64)),
                    "\" is not a number; starting with ", Format(kDefault)));
    return kDefault;
}

} // namespace bramble
