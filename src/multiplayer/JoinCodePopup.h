#pragma once
#include <functional>
#include <string>

namespace bramble {

class Device;
class GameObject;
class Text;

// The actions of the host's join-code popup and of the pause menu's copy of the code. The local
// player's CopyCode, CopyCode2, CloseCodePopup and DisableCodePopup buttons call these with their
// own elements.
class JoinCodePopup {
public:
    // Puts exactly the code on the system clipboard and says so under it.
    static void CopyCode(Device& device, const std::string& code, Text* clickToCopyText);
    // Shrinks the popup away, then runs `disable` (the player's DisableCodePopup).
    static void CloseCodePopup(GameObject* popup, std::function<void()> disable);
    static void DisableCodePopup(GameObject* popup);
};

} // namespace bramble
