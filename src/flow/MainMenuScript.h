#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include <string>
#include <vector>

namespace bramble {

// The main menu's panels: main buttons, game modes, network options, join with a code, credits.
class MainMenuScript : public Component {
public:
    Ref<GameObject> CreditsMenu;
    Ref<GameObject> MainButtons;
    Ref<GameObject> GamemodesUI;
    Ref<GameObject> MultiplayerOptionsUI;
    Ref<GameObject> JoinMultiplayerOptions;
    Ref<GameObject> JoinServerOverlay;
    Ref<InputField> CodeInput;
    std::vector<std::string> PlayerTips;
    Ref<Text> PlayerTipDisplay;
    Ref<GameObject> loadingScreen;
    Ref<GameObject> MainMenuNetworkManager;
    BRAMBLE_FIELDS(MainMenuScript, CreditsMenu, MainButtons, GamemodesUI, MultiplayerOptionsUI,
                   JoinMultiplayerOptions, JoinServerOverlay, CodeInput, PlayerTips, PlayerTipDisplay,
                   loadingScreen, MainMenuNetworkManager)

    // The chat-server invite link, read from the settings at start.
    std::string inviteLink;

    void OnFirstFrame() override;
    void OnPhysicsTick() override;

    void ClickPlay();
    void ClickReturn1();
    void ClickMultiplayer();
    void ClickReturn2();
    void ClickJoinButton();
    void ClickReturn3();
    void LoadSinglePlayer();
    // The tile grid workshop, a scene of its own with no plot and no network.
    void LoadTileWorkshop();
    void ClickCredits();
    void LeaveCredits();
    void ClickDiscord();
    void ClickQuit();

    // Whether the join button is usable: exactly six characters typed.
    static bool IsCompleteCode(const std::string& code);

private:
    Routine LoadGameAfterDelay();
};

} // namespace bramble
