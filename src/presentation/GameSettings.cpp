/*
 * Loads the player's settings from the preferences, checks each value, and writes them back on
 * request. The constructor loads at once, so an instance obtained through Of is ready to read.
 * Callers change the public fields or call Rebind, which touch memory only; Store must follow for
 * a change to last. Load and Rebind both keep a key from driving two actions, though an action may
 * end up with no key.
 */
#include "presentation/GameSettings.h"
#include "engine/core/Device.h"
#include <climits>
#include <cmath>

namespace bramble {

namespace {
// Indexed by GameKey, so the order must match the enum, as must the defaults below. The names also
// form the preference keys, such as "KeyForward"; renaming one loses the bindings stored under it.
constexpr const char* kActionNames[kGameKeyCount] = {"Forward",  "Left",  "Back", "Right",
                                                     "Interact", "Pause", "Chat", "Screenshot"};
constexpr KeyCode kDefaults[kGameKeyCount] = {KeyCode::W, KeyCode::A,      KeyCode::S, KeyCode::D,
                                              KeyCode::E, KeyCode::Escape, KeyCode::T, KeyCode::F12};

std::string PrefKey(GameKey action) {
    return std::string("Key") + kActionNames[size_t(action)];
}

std::string FloatText(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
} // namespace

GameSettings::GameSettings(Device& device) : device_(device) {
    keys_ = {};
    for (int i = 0; i < kGameKeyCount; ++i)
        keys_[size_t(i)] = kDefaults[i];
    Load();
}

GameSettings& GameSettings::Of(Device& device) {
    return device.State<GameSettings>();
}

KeyCode GameSettings::DefaultKey(GameKey action) {
    return kDefaults[size_t(action)];
}

const char* GameSettings::ActionName(GameKey action) {
    return kActionNames[size_t(action)];
}

void GameSettings::Complain(const std::string& key, const std::string& why, const std::string& def) {
    device_.GetLog().Warning("settings: \"" + key + "\" " + why + "; using the default " + def);
}

bool GameSettings::ReadBool(const char* key, bool def) {
    Preferences& prefs = device_.Prefs();
    if (!prefs.HasKey(key)) return def;
    // Two different defaults tell a stored int from a value of another type.
    int a = prefs.GetInt(key, INT_MIN), b = prefs.GetInt(key, INT_MAX);
    if (a != b) {
        Complain(key, "is not a whole number", def ? "1" : "0");
        return def;
    }
    if (a != 0 && a != 1) {
        Complain(key, "holds " + std::to_string(a) + ", not 0 or 1", def ? "1" : "0");
        return def;
    }
    return a == 1;
}

float GameSettings::ReadFloat(const char* key, Range range) {
    Preferences& prefs = device_.Prefs();
    if (!prefs.HasKey(key)) return range.def;
    // The same two-default test as in ReadBool. A NaN, unequal even to itself, is also turned away
    // here.
    float a = prefs.GetFloat(key, -1.0f), b = prefs.GetFloat(key, -2.0f);
    if (a != b) {
        Complain(key, "is not a number", FloatText(range.def));
        return range.def;
    }
    // An out-of-range value is replaced by the default, not clamped: a stored volume of 1.5 gives
    // 1, and an interface scale of 0.5 gives 1, not 0.75.
    if (!std::isfinite(a) || a < range.min || a > range.max) {
        Complain(key, "holds " + FloatText(a) + ", outside " + FloatText(range.min) + " to " + FloatText(range.max),
                 FloatText(range.def));
        return range.def;
    }
    return a;
}

void GameSettings::Load() {
    sfxOn = ReadBool("SfxOn", true);
    musicVolume = ReadFloat("MusicVolume", kVolume);
    effectsVolume = ReadFloat("EffectsVolume", kVolume);
    fullscreen = ReadBool("Fullscreen", false);
    vsync = ReadBool("Vsync", true);
    interfaceScale = ReadFloat("InterfaceScale", kInterfaceScale);
    cameraSensitivity = ReadFloat("CameraSensitivity", kCameraSensitivity);
    invertCamera = ReadBool("InvertCamera", false);

    Preferences& prefs = device_.Prefs();
    // Bindings are gathered here and assigned to keys_ only once conflicts are settled, so the
    // repeat check below sees stored keys and defaults together.
    std::array<KeyCode, kGameKeyCount> read{};
    for (int i = 0; i < kGameKeyCount; ++i) {
        GameKey action = GameKey(i);
        std::string key = PrefKey(action);
        read[size_t(i)] = kDefaults[i];
        if (!prefs.HasKey(key)) continue;
        std::string name = prefs.GetString(key, "\x01");
        KeyCode code = KeyCodeFromName(name);
        if (code == KeyCode::None) {
            Complain(key, "names no key", std::string(KeyCodeName(kDefaults[i])));
            continue;
        }
        read[size_t(i)] = code;
    }
    // A key stored for two actions drives only the first; the others go back to their defaults,
    // or to no key when that default is taken too.
    for (int i = 0; i < kGameKeyCount; ++i)
        for (int j = 0; j < i; ++j)
            if (read[size_t(i)] == read[size_t(j)]) {
                Complain(PrefKey(GameKey(i)), "repeats the key of " + PrefKey(GameKey(j)),
                         std::string(KeyCodeName(kDefaults[i])));
                read[size_t(i)] = kDefaults[i];
                // With only Forward stored, as E, Interact's default E repeats it; falling back to
                // E would clash again, so Interact ends with no key. The search covers later
                // actions too, not just those already settled.
                for (int k = 0; k < kGameKeyCount; ++k)
                    if (k != i && read[size_t(k)] == read[size_t(i)]) read[size_t(i)] = KeyCode::None;
                break;
            }
    keys_ = read;
}

void GameSettings::Store() {
    Preferences& prefs = device_.Prefs();
    prefs.SetInt("SfxOn", sfxOn ? 1 : 0);
    prefs.SetFloat("MusicVolume", musicVolume);
    prefs.SetFloat("EffectsVolume", effectsVolume);
    prefs.SetInt("Fullscreen", fullscreen ? 1 : 0);
    prefs.SetInt("Vsync", vsync ? 1 : 0);
    prefs.SetFloat("InterfaceScale", interfaceScale);
    prefs.SetFloat("CameraSensitivity", cameraSensitivity);
    prefs.SetInt("InvertCamera", invertCamera ? 1 : 0);
    // An unbound action has no key name to write, so whatever the store holds for it is left
    // untouched.
    for (int i = 0; i < kGameKeyCount; ++i)
        if (keys_[size_t(i)] != KeyCode::None)
            prefs.SetString(PrefKey(GameKey(i)), std::string(KeyCodeName(keys_[size_t(i)])));
    if (!prefs.Flush()) device_.GetLog().Error("settings: the preferences could not be written");
}

bool GameSettings::Rebind(GameKey action, KeyCode key) {
    // Keys without a name are refused because bindings are stored by name and could not be read
    // back.
    if (key == KeyCode::None || KeyCodeName(key).empty()) return false;
    KeyCode old = keys_[size_t(action)];
    // Swaps rather than steals: with the default keys, binding Forward to E leaves Interact on W.
    // If this action had no key, the previous holder is left without one.
    for (KeyCode& k : keys_)
        if (k == key) k = old;
    keys_[size_t(action)] = key;
    return true;
}

} // namespace bramble
