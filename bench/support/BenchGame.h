#pragma once
// What several benchmarks share: the real game on a device of its own, stepped and timed frame by
// frame, and a Bullet callback that counts contacts.
#include "app/AppOptions.h"
#include "app/GameApp.h"
#include "content/Content.h"
#include "engine/core/Device.h"
#include "flow/GameStartScript.h"
#include <algorithm>
#include <btBulletDynamicsCommon.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace bramble::bench {

using SteadyClock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

inline double Ms(SteadyClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The game as the app runs it, headless or with a window, its log kept out of the figures.
struct BenchGame {
    BenchGame(const std::filesystem::path& dataDir, bool windowed) {
        DeviceOptions o;
        o.name = "game";
        o.dataDir = dataDir;
        o.echoLog = false;
        o.logToDataFolder = false;
        o.headless = !windowed;
        device = std::make_unique<Device>(o);
        Device::Scope scope(*device);
        AppOptions options;
        options.headless = !windowed;
        InstallEngineModules(*device, options);
        RegisterContent(*device);
    }
    ~BenchGame() {
        Device::Scope scope(*device);
        device->Shutdown();
    }
    double Step() {
        Device::Scope scope(*device);
        auto a = SteadyClock::now();
        device->Step(kFrame);
        return Ms(SteadyClock::now() - a);
    }
    // Starts the game scene and steps until the game has loaded; every frame's time from the scene
    // load on (the first is the scene load itself, which builds the island).
    // afterSceneLoad runs once the scene is built, before its first frame.
    std::vector<double> LoadScene(const std::function<void(Device&)>& afterSceneLoad = {}) {
        std::vector<double> frames;
        {
            Device::Scope scope(*device);
            auto a = SteadyClock::now();
            device->LoadSceneNow("InGame");
            frames.push_back(Ms(SteadyClock::now() - a));
            if (afterSceneLoad) afterSceneLoad(*device);
        }
        for (int i = 0; i < 3000; ++i) {
            GameStartScript* g = device->FindObjectOfType<GameStartScript>(true);
            if (g && g->GameDoneLoading) break;
            frames.push_back(Step());
        }
        return frames;
    }
    std::unique_ptr<Device> device;
};

struct CountContacts final : btCollisionWorld::ContactResultCallback {
    int n = 0;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        ++n;
        return 0;
    }
};

} // namespace bramble::bench
