/*
 * Sets the scene up for one of two modes. On creation, a mode carried by the session overrides the
 * scene's own flag, the session is told the result, and then either a connection manager is kept
 * for a network game or the single player's template is instantiated. The first frame places the
 * shared key where needed and moves the player instance, if there is one, to its start.
 */
#include "player/FetchCorrectPlayer.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkObject.h"
#include "farming/ItemsHandler.h"
#include "player/PlayerHandler.h"
#include "player/ScreenActionTargets.h"
#include "session/Session.h"

namespace bramble {

FetchCorrectPlayer* FetchCorrectPlayer::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<FetchCorrectPlayer>() : nullptr;
}

void FetchCorrectPlayer::OnCreate() {
    Session& session = Session::Of(device());
    if (std::optional<bool> carried = session.CarriedMultiplayer()) IsMultiplayer = *carried;
    session.Decide(*this, IsMultiplayer);
    if (IsMultiplayer) {
        // A game hosted or joined from the menu brings its own connection manager along.
        auto* net = device().GetModule<NetModule>();
        NetworkManager* carried = net ? net->Manager() : nullptr;
        // A carried manager replaces a different one in the scene, so two do not run side by side;
        // otherwise the scene's own is switched on.
        if (carried && manager && carried != manager.Get()) {
            device().Destroy(&manager->gameObject());
            manager = carried;
        } else if (manager) {
            manager->gameObject().SetActive(true);
        }
    } else {
        if (manager) device().Destroy(&manager->gameObject());
        if (PlayerPrefab && !device().Instantiate(PlayerPrefab))
            device().GetLog().Error(Str("the single-player template \"", PlayerPrefab.name, "\" is missing"));
    }
    // Registered after the mode is settled, so code that runs while the player template is
    // instantiated does not yet get this object from Instance().
    device().SetInstance<FetchCorrectPlayer>(this);
}

void FetchCorrectPlayer::PlaceSceneKey() {
    ItemsHandler* items = ItemsHandler::Instance();
    // IsItem() also guards the ItemPrefabs index used below.
    if (!KeyStash || !items || !items->IsItem(ItemsHandler::kKey)) return;
    const Transform& at = KeyStash->transform();
    GameObject* key = device().Instantiate(items->ItemPrefabs[ItemsHandler::kKey], at.Position(), at.Rotation());
    if (!key) return;
    key->SetName("IslandKey");
    if (auto* identity = key->GetComponent<NetworkObject>()) identity->Spawn();
    SceneKey = key;
}

// Pairs with Decide() in OnCreate(), which handed the session a reference to this object.
void FetchCorrectPlayer::OnDestroy() {
    Session::Of(device()).Forget(*this);
}

void FetchCorrectPlayer::OnFirstFrame() {
    // Only the device that owns the world makes the key, so joining devices add no copies, and a
    // SceneKey already set prevents a second one.
    if (IsMultiplayer && Session::Of(device()).OwnsTheWorld() && !SceneKey) PlaceSceneKey();
    PlayerHandler* player = PlayerHandler::Instance();
    if (!player) return;
    Transform& body = player->transform();
    Vector3 at = PlayerSpawnpoint ? PlayerSpawnpoint->transform().Position() : body.Position();
    // Only x and z come from the spawn point: one at (3, 2, 5) puts the player at (3, 10, 5).
    // Without a spawn point the player keeps its own x and z.
    body.SetPosition({at.x, kSpawnHeight, at.z});
    currentplayer = &player->gameObject();
}

void FetchCorrectPlayer::CallSubmarine() {
    if (auto* submarine = device().GetInstance<SubmarineActions>()) submarine->MoveSubmarine();
}

} // namespace bramble
