#pragma once
#include "engine/input/KeyCode.h"
#include <array>
#include <string>

namespace bramble {

class Device;

// The desktop keys the player can rebind.
enum class GameKey { Forward, Left, Back, Right, Interact, Pause, Chat, Screenshot };
inline constexpr int kGameKeyCount = 8;

// The player's settings for this device, kept in the preferences store: sound effects ("SfxOn",
// 1 or 0, absent meaning on), music and effects volume, fullscreen, vsync, interface scale,
// camera sensitivity and invert, and the key bindings. A stored value of the wrong type or out of
// range is logged and its default used; the stored text is left as it is until the player
// changes that setting.
class GameSettings {
public:
    struct Range {
        float min, max, def;
    };
    static constexpr Range kVolume{0.0f, 1.0f, 1.0f};
    static constexpr Range kInterfaceScale{0.75f, 1.5f, 1.0f};
    static constexpr Range kCameraSensitivity{0.25f, 3.0f, 1.0f};

    explicit GameSettings(Device& device);
    static GameSettings& Of(Device& device);

    bool sfxOn = true;
    float musicVolume = kVolume.def;
    float effectsVolume = kVolume.def;
    bool fullscreen = false;
    bool vsync = true;
    float interfaceScale = kInterfaceScale.def;
    float cameraSensitivity = kCameraSensitivity.def;
    bool invertCamera = false;

    KeyCode Key(GameKey action) const { return keys_[size_t(action)]; }
    // Binds the key to the action; an action that held the key before takes this action's old
    // key, so no key drives two actions. KeyCode::None is refused.
    bool Rebind(GameKey action, KeyCode key);
    static KeyCode DefaultKey(GameKey action);
    static const char* ActionName(GameKey action);

    // Reads every setting from the preferences store.
    void Load();
    // Writes every setting and flushes the store.
    void Store();

private:
    bool ReadBool(const char* key, bool def);
    float ReadFloat(const char* key, Range range);
    void Complain(const std::string& key, const std::string& why, const std::string& def);

    Device& device_;
    std::array<KeyCode, kGameKeyCount> keys_{};
};

} // namespace bramble
