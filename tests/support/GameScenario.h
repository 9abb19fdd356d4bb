#pragma once
#include "app/AppOptions.h"
#include "app/GameApp.h"
#include "content/Content.h"
#include "engine/core/Device.h"
#include "engine/net/InMemoryHub.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "flow/GameStartScript.h"
#include "flow/LoadingScreenScript.h"
#include "persistence/PlotSaveSystem.h"
#include "player/FetchCorrectPlayer.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "player/PlayerMovement.h"
#include "support/TestDevice.h"
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace bramble::test {

// One copy of the real game, headless: the engine modules the app installs, the game's content,
// and a data folder of its own (or a shared one, to play a second session on the same files).
class GameDevice {
public:
    // Windowed, it draws into a window of its own (picture tests, under an X server).
    explicit GameDevice(const std::filesystem::path& dataDir, std::string name = "game", bool windowed = false)
        : device_(Options(dataDir, std::move(name), windowed)) {
        Device::Scope scope(device_);
        AppOptions options;
        options.headless = !windowed;
        InstallEngineModules(device_, options);
        RegisterContent(device_);
    }
    ~GameDevice() {
        Device::Scope scope(device_);
        device_.Shutdown();
    }

    Device& device() { return device_; }
    Device* operator->() { return &device_; }

    // Loads the game scene as the app does when it starts.
    void Start() {
        Device::Scope scope(device_);
        ASSERT_TRUE(device_.LoadSceneNow("InGame"));
    }
    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i)
            StepOnce(dt);
    }
    // Steps whole frames of dt until the game time has advanced by seconds.
    void Run(double seconds, float dt = 0.25f) {
        double until = device_.GetTime().time + seconds - 1e-6;
        while (device_.GetTime().time < until)
            StepOnce(dt);
    }
    // Steps until the plot has loaded and the game is playing; false after maxFrames.
    bool UntilPlaying(int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (GameStartScript* g = Game(); g && g->GameDoneLoading) return true;
            StepOnce(1.0f / 60.0f);
        }
        return false;
    }

    PlayerHandler* Player() { return device_.GetInstance<PlayerHandler>(); }
    PlotSaveSystem* Plot() { return device_.GetInstance<PlotSaveSystem>(); }
    FetchCorrectPlayer* Fetcher() { return device_.GetInstance<FetchCorrectPlayer>(); }
    GameStartScript* Game() { return device_.FindObjectOfType<GameStartScript>(true); }

    // Runs code with this device as the current one (the single instances are per device).
    template <class F> decltype(auto) With(F&& f) {
        Device::Scope scope(device_);
        return f();
    }

    std::filesystem::path SaveFile() const { return device_.Data().File("Bramblecrest_Slot1.json"); }
    std::filesystem::path BackupFile() const { return device_.Data().File("Bramblecrest_Slot1.json.bak"); }

private:
    static DeviceOptions Options(const std::filesystem::path& dataDir, std::string name, bool windowed) {
        DeviceOptions o = QuietOptions(dataDir, std::move(name));
        o.headless = !windowed;
        return o;
    }
    // The plot file is read on a worker thread; waiting for it before each frame makes the
    // frame in which the rebuild starts the same on every run, however busy the machine.
    void StepOnce(float dt) {
        if (PlotSaveSystem* plot = Plot()) plot->FinishReading();
        device_.Step(dt);
    }

    mutable Device device_;
};

// A network game in one process: a host and visitors on the in-memory transport. Each device
// comes from the "menu" with the loading screen's multiplayer flag and a connection manager kept
// across scene loads, as hosting and joining leave them.
class NetworkGame {
public:
    explicit NetworkGame(const std::filesystem::path& root) : root_(root) {}

    GameDevice& AddHost() { return Add("host", true); }
    GameDevice& AddVisitor(const std::string& name) { return Add(name, false); }
    // The host first, then visitors "visitor0", "visitor1", ...
    std::vector<GameDevice*> AddHostAndVisitors(int visitors) {
        std::vector<GameDevice*> devices{&AddHost()};
        for (int i = 0; i < visitors; ++i)
            devices.push_back(&AddVisitor("visitor" + std::to_string(i)));
        return devices;
    }

    // The host loads the game scene for everyone.
    void StartGame() {
        GameDevice& host = *devices_.front();
        host.With([&] { ASSERT_TRUE(managers_.front()->SceneManager().LoadScene("InGame")); });
    }
    void StepAll(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i)
            for (auto& d : devices_)
                d->Step(1, dt);
    }
    // Connects, loads the game for everyone and waits until every device has its own player.
    bool PlayTogether(int maxFrames = 300) {
        StepAll(3);
        StartGame();
        StepAll(3);
        if (SpawnPlayers() != int(devices_.size())) return false;
        auto allHavePlayers = [&] {
            for (auto& d : devices_)
                if (!d->Player()) return false;
            return true;
        };
        for (int i = 0; i < maxFrames && !allHavePlayers(); ++i)
            StepAll();
        return allHavePlayers();
    }
    // A visitor joining the game under way: it connects, loads the scene the host plays and gets
    // its player; false when it has none within maxFrames.
    bool JoinLate(const std::string& name, int maxFrames = 600) {
        AddVisitor(name);
        GameDevice& late = *devices_.back();
        for (int i = 0; i < maxFrames && !late.Player(); ++i) {
            StepAll();
            SpawnPlayers();
        }
        return late.Player() != nullptr;
    }
    // The game scene's player spawner gives every connected client its player; one that still has
    // none gets it here. Returns how many clients have a player.
    int SpawnPlayers() {
        GameDevice& host = *devices_.front();
        return host.With([&] {
            int made = 0;
            NetworkManager& m = *managers_.front();
            for (uint64_t id : m.ConnectedClientsIds()) {
                const NetworkClient* c = m.FindClient(id);
                if (!c) continue;
                if (c->PlayerObject) {
                    ++made;
                    continue;
                }
                GameObject* player = host->Instantiate("NetworkPlayer", {0, 10, 0}, Quaternion::Identity());
                if (!player) continue;
                player->GetComponent<NetworkObject>()->SpawnAsPlayerObject(id);
                ++made;
            }
            return made;
        });
    }
    // Puts device i's player at a place, on its own device and in the host's copy (whichever
    // writes the pose), and steps until the host's copy stands there; false when it never does.
    bool PutPlayer(size_t i, Vector3 at, int maxFrames = 120) {
        uint64_t owner = managers_[i]->LocalClientId();
        GameDevice& host = *devices_.front();
        auto hostCopy = [&]() -> PlayerHandler* {
            for (auto* p : host->FindObjectsOfType<PlayerHandler>(true))
                if (p->OwnerClientId() == owner) return p;
            return nullptr;
        };
        devices_[i]->With([&] { devices_[i]->Player()->transform().SetPosition(at); });
        host.With([&] {
            if (PlayerHandler* p = hostCopy()) p->transform().SetPosition(at);
        });
        for (int frame = 0; frame < maxFrames; ++frame) {
            StepAll(1);
            PlayerHandler* p = host.With(hostCopy);
            if (p && (p->transform().Position() - at).Magnitude() < 1.0f) return true;
        }
        return false;
    }
    // The device's connection manager; it goes when save-and-exit ends the game there.
    NetworkManager& Manager(size_t i) {
        EXPECT_TRUE(managers_[i]) << "the connection manager of device " << i << " is gone";
        return *managers_[i];
    }
    bool HasManager(size_t i) const { return bool(managers_[i]); }
    GameDevice& Device(size_t i) { return *devices_[i]; }

private:
    GameDevice& Add(const std::string& name, bool host) {
        std::filesystem::path dir = root_ / name;
        std::filesystem::create_directories(dir);
        devices_.push_back(std::make_unique<GameDevice>(dir, name));
        GameDevice& d = *devices_.back();
        d.With([&] {
            GameObject* carried = d->CreateObject("LoadingScreen");
            auto* screen = carried->AddComponent<LoadingScreenScript>();
            screen->ismultiplayer = true;
            screen->ServerCode = host ? "K7M2QX" : "";
            GameObject* netObject = d->CreateObject("ConnectionManager");
            auto* manager = netObject->AddComponent<NetworkManager>();
            manager->transportFactory = hub_.Factory();
            managers_.push_back(manager);
            bool started = host ? manager->StartHost() : manager->StartClient();
            EXPECT_TRUE(started) << name;
        });
        return d;
    }

    std::filesystem::path root_;
    InMemoryHub hub_;
    std::vector<std::unique_ptr<GameDevice>> devices_;
    std::vector<Ref<NetworkManager>> managers_;
};

} // namespace bramble::test
