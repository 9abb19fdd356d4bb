#pragma once
#include "engine/core/Component.h"
#include "engine/core/Template.h"
#include "engine/net/NetworkManager.h"

namespace bramble {

class Device;

// Decides at scene start whether this is a single-player or a network game (and tells the
// session), brings the right player into the scene and holds the spawn points the player code uses.
class FetchCorrectPlayer : public Component {
public:
    static constexpr float kSpawnHeight = 10.0f;

    static FetchCorrectPlayer* Instance();

    bool IsMultiplayer = false;
    Ref<NetworkManager> manager;
    TemplateRef PlayerPrefab;
    Ref<GameObject> PlayerSpawnpoint;
    Ref<GameObject> KeySpawnpoint;
    // Where a network game's key lies at the start (the host spawns it there), and that key,
    // which a golden sale brings to KeySpawnpoint. A single player's keys are made as they are
    // earned.
    Ref<GameObject> KeyStash;
    Ref<GameObject> SceneKey;
    Ref<GameObject> currentplayer;
    Ref<GameObject> SingleplayerPlayer;
    BRAMBLE_FIELDS(FetchCorrectPlayer, IsMultiplayer, manager, PlayerPrefab, PlayerSpawnpoint, KeySpawnpoint,
                   KeyStash, SceneKey, currentplayer, SingleplayerPlayer)

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

    // The remote's call button: the submarine comes to the dock the player stands on, or takes
    // the player aboard home. Nothing happens on a scene without a submarine.
    void CallSubmarine();

private:
    void PlaceSceneKey();
};

} // namespace bramble
