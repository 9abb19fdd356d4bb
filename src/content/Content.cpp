/*
 * Fills a device with the game's templates and its two scenes, and assembles the playable one.
 * RegisterContent hands the device to the register function of each content area and then stores
 * the builders of "MainMenu" and "InGame" under their names. BuildGameScene puts the world in
 * place first, then creates the objects for networking, plot saving, game start and player
 * fetching and links them by pointer. The order matters where a later step takes something an
 * earlier one made, such as the event object, the loading camera or the spawn points.
 */
#include "content/Content.h"
#include "content/BuildingContent.h"
#include "content/ChatContent.h"
#include "content/DailyContent.h"
#include "content/EnvironmentContent.h"
#include "content/EventContent.h"
#include "content/FarmStructures.h"
#include "content/GateContent.h"
#include "content/IslandScene.h"
#include "content/ItemTemplates.h"
#include "content/MainMenuScene.h"
#include "content/PlayerTemplates.h"
#include "content/ReconnectContent.h"
#include "content/SellPoint.h"
#include "content/StoreContent.h"
#include "content/StructureTemplates.h"
#include "content/TutorialContent.h"
#include "content/TileWorkshopContent.h"
#include "content/VehicleContent.h"
#include "content/WorldItems.h"
#include "content/WorldObjectContent.h"
#include "engine/core/Device.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "events/EventManager.h"
#include "flow/GameStartScript.h"
#include "persistence/PlotSaveSystem.h"
#include "player/FetchCorrectPlayer.h"
#include "player/PlayerHandler.h"
#include "presentation/BackgroundMusic.h"
#include "prompts/PromptContent.h"

namespace bramble {

namespace {

// The plot's centre and the size of the volume that is saved with it.
constexpr Vector3 kPlotCenter{18, 0, 0};
constexpr Vector3 kPlotVolume{24, 30, 24};

void BuildGameScene(Device& d) {
    BuildIsland(d);
    PlaceWorldItems(d);
    PlaceSellPoint(d);
    PlaceVehicles(d);
    PlaceDailySystems(d);
    PlaceStore(d);
    AddBuildingSystem(d);
    // PlaceEvents looks up an ItemsHandler and the object named "Sea" in the scene, so the steps
    // that create them have to run before it. The object it returns is inactive, but its
    // EventManager can still be fetched and passed on.
    GameObject* events = PlaceEvents(d);
    if (auto* manager = events->GetComponent<EventManager>()) PlaceWorldObjects(d, *manager);
    PlaceGates(d);
    d.CreateObject("Music")->AddComponent<BackgroundMusic>();
    PlaceEnvironment(d);

    GameObject* spawn = d.CreateObject("PlayerSpawn");
    spawn->transform().SetPosition({0, 1, 0});
    GameObject* keySpawn = d.CreateObject("KeySpawn");
    keySpawn->transform().SetPosition({2, 1, 4});

    GameObject* loadingCamera = d.CreateObject("LoadingCamera");
    loadingCamera->SetTag("MainCamera");
    loadingCamera->transform().SetPosition({4, 16, -30});
    // The camera aims at (12, 0, 2), a little to the side of the plot's centre at (18, 0, 0).
    loadingCamera->transform().LookAt(kPlotCenter + Vector3{-6, 0, 2});
    // Drawn over the player's camera for as long as the plot loads.
    loadingCamera->AddComponent<Camera>()->depth = 10;
    loadingCamera->SetActive(false);

    // The connection manager is woken only in a network game.
    GameObject* network = d.CreateObject("NetworkManager");
    // Deactivated before NetworkManager is added, so the component joins an object that is already
    // asleep.
    network->SetActive(false);
    auto* manager = network->AddComponent<NetworkManager>();

    GameObject* plot = d.CreateObject("PlotSaveSystem");
    // The box is centred on its object, so the object is lifted by half the height less one: y =
    // 30 * 0.5 - 1 = 14. The volume then reaches from y = -1, just below the plot's level, up to
    // 29.
    plot->transform().SetPosition(kPlotCenter + Vector3{0, kPlotVolume.y * 0.5f - 1.0f, 0});
    auto* volume = plot->AddComponent<BoxCollider>();
    volume->SetSize(kPlotVolume);
    volume->SetIsTrigger(true);
    auto* saving = plot->AddComponent<PlotSaveSystem>();
    saving->EventSystem = events;

    GameObject* start = d.CreateObject("GameStart");
    auto* game = start->AddComponent<GameStartScript>();
    game->PlotLoadCamera = loadingCamera;
    game->plotsaving = saving;
    // The save system and the start script point at each other, so the second link has to wait
    // until both exist.
    saving->gamestartscript = game;

    GameObject* fetch = d.CreateObject("PlayerFetcher");
    auto* fetcher = fetch->AddComponent<FetchCorrectPlayer>();
    fetcher->manager = manager;
    fetcher->PlayerPrefab = "Player";
    fetcher->PlayerSpawnpoint = spawn;
    fetcher->KeySpawnpoint = keySpawn;
    fetcher->KeyStash = PlaceKeyStash(d);

    AddPlayerSpawner(d, "NetworkPlayer", *spawn);
    PlaceTutorial(d);
    PlaceReconnectNotice(d);
}

} // namespace

void RegisterContent(Device& device) {
    // A device that already has a net module keeps it.
    if (!device.GetModule<NetModule>()) device.AddModule<NetModule>();

    RegisterPlayerTemplates(device);
    RegisterStructureTemplates(device);
    RegisterFarmStructures(device);
    RegisterSellPoint(device);
    RegisterVehicleContent(device);
    RegisterStoreContent(device);
    RegisterEventContent(device);
    RegisterWorldObjectContent(device);
    RegisterItemTemplates(device);
    RegisterPromptTemplates(device);
    RegisterChatContent(device);
    RegisterBuildingContent(device);
    RegisterTutorialContent(device);
    RegisterGateContent(device);
    RegisterTileWorkshop(device);
    device.Content().RegisterScene("MainMenu", BuildMainMenu);
    device.Content().RegisterScene("InGame", BuildGameScene);
}

// The name must match one registered in RegisterContent.
std::string_view FirstScene() {
    return "MainMenu";
}

} // namespace bramble
