#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "session/Session.h"
#include <string>
#include <vector>

namespace bramble {

// The loading screen between the menu and the game. Its canvas survives the scene change and
// carries the multiplayer flag and the hosted join code into the game.
class LoadingScreenScript : public Component, public Session::Carrier {
public:
    std::string ServerCode;
    Ref<GameObject> LoadingScreenCanvas;
    Ref<GameObject> MainMenuCanvas;
    Ref<Text> LoadingText;
    std::vector<std::string> PlayerTips;
    Ref<Text> PlayerTipDisplay;
    bool IsDone = false;
    std::vector<Ref<GameObject>> AllObjects;
    Ref<Image> Background;
    bool ismultiplayer = false;
    bool FirstLoad = true;
    BRAMBLE_FIELDS(LoadingScreenScript, ServerCode, LoadingScreenCanvas, MainMenuCanvas, LoadingText,
                   PlayerTips, PlayerTipDisplay, IsDone, AllObjects, Background, ismultiplayer, FirstLoad)

    static LoadingScreenScript* Instance();

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;


    // Session::Carrier
    bool CarriesMultiplayer() const override { return ismultiplayer; }
    const std::string& CarriedJoinCode() const override { return ServerCode; }

    void EndLoading();
    void RefreshTip();
    void DestroySelf();

private:
    GameObject* Canvas() const;
    void PutPlayerAtSpawnPoint();
    Routine LoadingTextLoop();
    Routine EndLoadingScreen();
    void SetLoadingText(const char* text);
};

} // namespace bramble
