#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include <string>

namespace bramble {

// The join code's part of the player's screen: the popup the host sees when the game starts and
// the code in the pause menu, each with a click-to-copy line.
class JoinCodeScreen : public Component {
public:
    static constexpr const char* kClickToCopy = "(Click to copy)";
    static constexpr const char* kCopied = "(Copied to clipboard!)";

    Ref<GameObject> MultiplayerCodePopup;
    Ref<Text> MultiplayerCodeDisplay;
    Ref<Text> MultiplayerCodeDisplay2;
    Ref<GameObject> PauseMenuCodeDisplay;
    Ref<Text> ClickToCopyText;
    Ref<Text> ClickToCopyText2;
    BRAMBLE_FIELDS(JoinCodeScreen, MultiplayerCodePopup, MultiplayerCodeDisplay, MultiplayerCodeDisplay2,
                   PauseMenuCodeDisplay, ClickToCopyText, ClickToCopyText2)

    // The host's game started: the popup and the pause menu show the code.
    void ShowHostCode(const std::string& code);
    // Puts exactly the code on the system clipboard and says so under the copy clicked.
    void CopyCode(const std::string& code);
    void CopyCode2(const std::string& code);
    // Shrinks the popup away, then DisableCodePopup.
    void CloseCodePopup();
    void DisableCodePopup();
    // The pause menu opened on the host.
    void ResetPauseCopyHint();

private:
    void Copy(const std::string& code, Text* hint);
};

} // namespace bramble
