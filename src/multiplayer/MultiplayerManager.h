#pragma once
#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include <functional>
#include <string>

namespace bramble {

class NetworkManager;
struct ServiceOutcome;

// Hosting and joining a network game from the main menu through the relay service.
class MultiplayerManager : public Component {
public:
    Ref<GameObject> LoadingScreen;
    Ref<InputField> joinCodeInput;
    std::string joinCode;
    Ref<Text> MultiplayerErrorText;
    Ref<Animator> MultiplayerError;
    BRAMBLE_FIELDS(MultiplayerManager, LoadingScreen, joinCodeInput, joinCode, MultiplayerErrorText,
                   MultiplayerError)

    // Called once when hosting has produced its code (the command line prints it).
    std::function<void(const std::string&)> onJoinCode;

    void OnFirstFrame() override;
    void OnFrame() override;

    void HostGame();
    void JoinGame();
    void GivePlayerError(const std::string& ErrorMessage);

    bool SignedIn() const { return signedIn_; }
    bool JoinPending() const { return joinStarted_; }

private:
    NetworkManager* SceneNetworkManager() const;
    void HideLoadingScreen();
    void ShowLoadingScreen();
    void HostAllocated(const ServiceOutcome& outcome);
    void JoinAllocated(const ServiceOutcome& outcome);
    void JoinFailed(const std::string& why, bool clearCode, const std::string& shown = "");

    bool signedIn_ = false;
    bool joinStarted_ = false; // client started, waiting for the host's scene
};

} // namespace bramble
