/*
 * Builds a device, runs its frame loop and closes it. RunGame attaches the engine modules, then
 * content, network play and scripts, loads the first scene, and steps frames until the device asks
 * to quit, a signal comes, the platform stops or the frame count is reached. Signal handlers only
 * set atomic flags; the loop reads them between frames and does the real work itself. The closing
 * screenshot and state dump come before Shutdown, while the scene and the renderer are still
 * there.
 */
#include "app/GameApp.h"
#include "app/WindowedLoop.h"
#include "building/BuildScript.h"
#include "content/Content.h"
#include "engine/core/Device.h"
#include "engine/core/StateDump.h"
#include "engine/input/InputScriptPlayer.h"
#include "engine/input/InputScriptRecorder.h"
#include "engine/net/NetModule.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/tween/TweenModule.h"
#include "engine/ui/UiModule.h"
#include "flow/GameStartScript.h"
#include "flow/LoadingScreenScript.h"
#include "multiplayer/CommandLinePlay.h"
#include "multiplayer/MultiplayerInstaller.h"
#include "player/PlayerHandler.h"
#include "relay/OnlineSetup.h"
#include <atomic>
#include <csignal>
#include <cstdio>

namespace bramble {

namespace {
// Set from the signal handlers; the only things a handler may safely touch.
std::atomic<bool> g_terminate{false};
// Several requests within one frame become a single dump, since a flag cannot count.
std::atomic<bool> g_dumpNow{false};
std::atomic<bool> g_cutLink{false};
extern "C" void OnTerminate(int) {
    g_terminate = true;
}
extern "C" void OnDumpRequest(int) {
    g_dumpNow = true;
}
extern "C" void OnCutLinkRequest(int) {
    g_cutLink = true;
}

// Playing: the scene's game has loaded, the loading screen has put the player in place and gone,
// and this device's own player is there (a visitor's arrives from the host).
bool LocalPlayerIsPlaying(Device& device) {
    auto* game = device.FindObjectOfType<GameStartScript>();
    return game && game->GameDoneLoading && !device.GetInstance<LoadingScreenScript>() &&
           device.GetInstance<PlayerHandler>();
}
} // namespace

void InstallEngineModules(Device& device, const AppOptions& options) {
    InstallPresentationModules(device, options);
    device.AddModule<PhysicsWorld>();
    device.AddModule<UiModule>();
    device.AddModule<TweenModule>();
    device.AddModule<NetModule>();
    OnlineSetup online;
    // The game's own relay takes visitors from the local network too (found by its announcement).
    online.embeddedBind = "0.0.0.0";
    if (const std::string* relay = options.Extra("--relay")) {
        // A text that does not parse leaves relay empty, and the game still starts.
        online.relay = RelayEndpoint::Parse(*relay);
        if (!online.relay)
            device.GetLog().Error("--relay needs HOST:PORT, got \"" + *relay +
                                  "\"; using the embedded relay");
    }
    InstallOnlineServices(device, online);
}

// Stops at the first script that fails, and RunGame then returns 1 before a scene is loaded.
// Modules added before the failure stay on the device.
bool AttachInputScripts(Device& device, const AppOptions& options) {
    if (const std::string* file = options.Extra("--input-script")) {
        std::string error;
        std::optional<InputScript> script = InputScript::Load(*file, error);
        if (!script) {
            device.GetLog().Error(error);
            return false;
        }
        // Stays empty without --input-when-playing, so the player module is then given no start
        // condition.
        std::function<bool()> startWhen;
        if (options.HasFlag("--input-when-playing")) startWhen = [&device] { return LocalPlayerIsPlaying(device); };
        device.AddModule<InputScriptPlayer>(std::move(*script), std::move(startWhen));
    }
    if (const std::string* file = options.Extra("--build-script")) {
        std::string error;
        std::optional<BuildScript> script = BuildScript::Load(*file, error);
        if (!script) {
            device.GetLog().Error(error);
            return false;
        }
        // Unlike the input script, building is given the wait for the local player without a
        // separate option.
        device.AddModule<BuildScriptPlayer>(std::move(*script), [&device] { return LocalPlayerIsPlaying(device); });
    }
    if (const std::string* file = options.Extra("--record-input")) {
        if (!device.AddModule<InputScriptRecorder>(*file).IsOpen()) {
            device.GetLog().Error("cannot write the input recording " + *file);
            return false;
        }
    }
    return true;
}

void InstallNetworkPlay(Device& device, const AppOptions& options) {
    MultiplayerInstaller::Install(device, InstallOnlineServices(device));
    CommandLinePlay::Plan plan;
    plan.single = options.HasFlag("--single");
    plan.host = options.HasFlag("--host");
    if (const std::string* code = options.Extra("--join")) {
        plan.join = true;
        plan.code = *code;
    }
    if (const std::string* text = options.Extra("--chat")) {
        plan.chat = true;
        plan.chatText = *text;
    }
    plan.meteor = options.HasFlag("--meteor");
    // ParseAppOptions has already limited these texts to whole numbers, 1 to 4 here and 1 to 60
    // below, so the conversions do not throw. Options filled in by other code must keep to the
    // same ranges.
    if (const std::string* visitors = options.Extra("--chat-visitors")) plan.chatVisitors = std::stoul(*visitors);
    if (const std::string* seconds = options.Extra("--cut-link")) plan.cutLinkSeconds = std::stoi(*seconds);
    device.AddModule<CommandLinePlay>(plan);
}

int RunGame(const AppOptions& options) {
    std::signal(SIGTERM, OnTerminate);
    std::signal(SIGINT, OnTerminate);
    std::signal(SIGUSR1, OnDumpRequest);
    // SIGUSR2 ends a process by default, and without --cut-link it still does. SIGUSR1 has its
    // handler in every run, so without a dump file it does nothing.
    if (options.Extra("--cut-link")) std::signal(SIGUSR2, OnCutLinkRequest);

    DeviceOptions dopt;
    dopt.name = "game";
    dopt.dataDir = options.dataDir;
    dopt.headless = options.headless;
    dopt.seed = options.seed;
    dopt.logFile = options.logFile;
    Device device(dopt);
    Device::Scope scope(device);
    InstallEngineModules(device, options);
    RegisterContent(device);
    InstallNetworkPlay(device, options);
    if (!AttachInputScripts(device, options)) return 1;

    std::string scene = options.scene.empty() ? std::string(FirstScene()) : options.scene;
    if (!device.LoadSceneNow(scene)) return 1;

    int64_t frame = 0;
    while (!device.QuitRequested() && !g_terminate) {
        // Tested before the step: --frames 3 steps at 0, 1 and 2, and --frames 0 goes on to the
        // closing work without a step.
        if (options.frames && frame >= *options.frames) break;
        float dt = 1.0f / 60.0f;
        if (!PumpPlatform(device, &dt)) break;
        device.Step(dt);
        ++frame;
        // The exchange reads and clears the flag in one go, so a signal that comes while the dump
        // is being written is kept for the next frame. It stands first in the condition, so the
        // flag is cleared even when no dump file is named.
        if (g_dumpNow.exchange(false) && !options.dumpState.empty()) WriteStateDump(device, options.dumpState);
        if (g_cutLink.exchange(false))
            if (auto* play = device.GetModule<CommandLinePlay>()) play->CutLink(device);
    }
    if (g_terminate) device.GetLog().Info("terminate signal received; saving and closing");

    int rc = 0;
    // A failed screenshot does not skip the dump: each is tried when asked for, and either can
    // turn the exit code to 1.
    if (!WriteRequestedScreenshot(device, options)) rc = 1;
    if (!options.dumpState.empty() && !WriteStateDump(device, options.dumpState)) rc = 1;
    device.Shutdown();
    return rc;
}

} // namespace bramble
