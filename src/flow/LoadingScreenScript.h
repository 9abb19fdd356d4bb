#pragma once
#include "engine/core/Component.h"
#include <string>

namespace bramble {

// The loading screen between the menu and the game. Its canvas is carried from the menu into the
// game scene and brings the multiplayer flag and the hosted game's join code with it. The tips,
// the animated text and the animated exit belong to the menu's screen; what is here is what the
// game scene reads and the end of loading.
class LoadingScreenScript : public Component {
public:
    static LoadingScreenScript* Instance();

    std::string ServerCode;
    Ref<GameObject> LoadingScreenCanvas;
    bool IsDone = false;
    bool ismultiplayer = false;
    BRAMBLE_FIELDS(LoadingScreenScript, ServerCode, LoadingScreenCanvas, IsDone, ismultiplayer)

    void OnCreate() override;
    bool SavedWithPlot() const override { return false; }

    // Loading has finished: the player goes to the spawn point, the game screen shows and the
    // loading screen removes itself.
    void EndLoading();
};

} // namespace bramble
