/*
 * Runs a host and its visitors as separate devices in one process, stepped in turn, so a test can
 * play an online session from the main menu into the game. The devices share one fake relay, which
 * issues and looks up join codes, and one in-memory hub, which supplies their transports. Calls to
 * the fake services queue their answers, and these are delivered when the asking device starts a
 * later frame. Work on a device needs its Scope to be current, so the helpers that act on a device
 * open one first.
 */
#pragma once
#include "content/ChatContent.h"
#include "content/Content.h"
#include "engine/core/Device.h"
#include "engine/net/InMemoryHub.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/TweenModule.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiModule.h"
#include "multiplayer/ChatManager.h"
#include "multiplayer/ChatMessage.h"
#include "multiplayer/MultiplayerInstaller.h"
#include "multiplayer/MultiplayerManager.h"
#include "multiplayer/MultiplayerServices.h"
#include "multiplayer/PlayerSpawner.h"
#include "multiplayer/RoleVisualScript.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

namespace bramble::test {

// Join codes handed out by the fake relay, shared by every device of a rig.
struct FakeRelay {
    std::set<std::string> codes;
    // Counts issued codes: the first allocation gets K7QX10 and the second K7QX11.
    int next = 0;
    bool unreachable = false; // every call fails as a service that cannot be reached
    int allocations = 0;
    std::vector<std::string> joinsAsked;
};

// Online services over the in-memory hub; answers arrive on the device's next frame.
class FakeServices : public MultiplayerServices {
public:
    FakeServices(FakeRelay& relay, InMemoryHub& hub) : relay_(relay), hub_(hub) {}
    // The queue is moved out before the answers run, because an answer may ask for something else.
    // That new request lands in the emptied queue and waits for the next frame, and the loop never
    // walks a vector that is growing.
    void OnFrameStart(Device&) override {
        auto due = std::move(pending_);
        pending_.clear();
        for (auto& f : due)
            f();
    }
    void SignIn(ServiceContinuation done) override {
        pending_.push_back([done] { done({}); });
    }
    // The outcome is settled at the moment of the call and only its delivery is delayed, so
    // changing unreachable afterwards does not alter an answer already queued. The attempt is
    // counted even when it fails.
    void CreateAllocation(int, ServiceContinuation done) override {
        ++relay_.allocations;
        ServiceOutcome o;
        if (relay_.unreachable) {
            o.failure = ServiceFailure::Other;
            o.detail = "relay unreachable";
        } else {
            o.joinCode = "K7QX" + std::to_string(10 + relay_.next++);
            relay_.codes.insert(o.joinCode);
            o.transport = hub_.Factory();
        }
        pending_.push_back([done, o] { done(o); });
    }
    void JoinAllocation(const std::string& code, ServiceContinuation done) override {
        // Recorded before the checks, so refused codes and calls to an unreachable relay are
        // listed too, exactly as they were passed in.
        relay_.joinsAsked.push_back(code);
        ServiceOutcome o;
        if (relay_.unreachable) {
            o.failure = ServiceFailure::Other;
            o.detail = "relay unreachable";
        } else if (!relay_.codes.count(code)) {
            o.failure = ServiceFailure::RelayError;
            o.detail = "join code not found";
        } else {
            o.transport = hub_.Factory();
        }
        pending_.push_back([done, o] { done(o); });
    }

private:
    FakeRelay& relay_;
    InMemoryHub& hub_;
    std::vector<std::function<void()>> pending_;
};

inline std::shared_ptr<Material> RoleLook(Color c) {
    auto m = std::make_shared<Material>();
    m->color = c;
    return m;
}

// A host and visitors as devices in one process, each starting in the real main menu. The game
// scene holds a player spawner and the networked player carries its role and chat.
class SessionRig {
public:
    // Device 0 is the host and the rest are visitors. Modules, services, content and templates are
    // all registered before the menu scene loads. The few frames at the end run once all devices
    // exist.
    explicit SessionRig(int count) {
        for (int i = 0; i < count; ++i) {
            std::string name = i == 0 ? "host" : "visitor" + std::to_string(i);
            auto dir = std::make_unique<TempDir>();
            auto options = QuietOptions(dir->Path(), name);
            options.logToDataFolder = false;
            dirs.push_back(std::move(dir));
            auto d = std::make_unique<Device>(options);
            Device::Scope scope(*d);
            d->AddModule<PhysicsWorld>();
            d->AddModule<UiModule>();
            d->AddModule<TweenModule>();
            d->AddModule<NetModule>();
            MultiplayerServices::Install<FakeServices>(*d, relay, hub);
            RegisterContent(*d);
            // Builds the networked player on whichever device instantiates it, so each copy has
            // its own materials and chat panel. The order of RoleMaterials matters: index 0 is the
            // host's look and index 1 the visitor's.
            d->Content().RegisterTemplate("TestNetPlayer", [](GameObject& root) {
                Device& dev = root.device();
                root.AddComponent<NetworkObject>();
                auto* chat = root.AddComponent<ChatManager>();
                auto* role = root.AddComponent<RoleVisualScript>();
                GameObject* body = dev.CreateObject("Body", &root.transform());
                role->playerrenderer = body->AddComponent<MeshRenderer>();
                role->RoleMaterials = {RoleLook({1, 0.8f, 0.2f, 1}), RoleLook({0.2f, 0.6f, 1, 1})};
                role->chatmanager = chat;
                GameObject* canvas = dev.CreateObject("PlayerCanvas", &root.transform());
                canvas->AddComponent<Canvas>();
                BindChatScreen(root, BuildChatPanel(dev, &canvas->transform(), *chat), false);
            });
            d->Content().RegisterScene("InGame", [](Device& dev) {
                dev.CreateObject("Ground");
                GameObject* spawner = dev.CreateObject("PlayerSpawner");
                spawner->AddComponent<NetworkObject>();
                spawner->AddComponent<PlayerSpawner>()->playerPrefab = "TestNetPlayer";
            });
            d->LoadSceneNow("MainMenu");
            devices.push_back(std::move(d));
        }
        Step(3);
    }
    // Shuts every device down under its own scope while the relay and the hub still exist, since
    // the services hold references to both.
    ~SessionRig() {
        for (auto& d : devices) {
            Device::Scope scope(*d);
            d->Shutdown();
        }
    }

    Device& D(size_t i) { return *devices[i]; }
    void Step(int frames = 1) {
        for (int f = 0; f < frames; ++f)
            for (auto& d : devices) {
                Device::Scope scope(*d);
                d->Step(1.0f / 60.0f);
            }
    }
    // Tests the condition before each step and once more after the last, so a condition that
    // already holds costs no frames. The default of 600 frames is ten simulated seconds.
    template <class F> bool StepUntil(F done, int frames = 600) {
        for (int f = 0; f < frames; ++f) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    MultiplayerManager* Menu(size_t i) { return D(i).FindObjectOfType<MultiplayerManager>(true); }

    // Hosts on device 0; returns the join code.
    std::string Host() {
        {
            Device::Scope scope(D(0));
            Menu(0)->HostGame();
        }
        StepUntil([&] { return D(0).ActiveScene() == "InGame"; });
        // The set is sorted, so this is the greatest code and not strictly the latest; with
        // two-digit endings the two agree, as K7QX11 sorts after K7QX10. At least one code must
        // have been issued, so a test of a failing relay calls HostGame itself.
        return *relay.codes.rbegin();
    }
    // Types the code into the real menu and presses on without stepping, so the caller decides how
    // long to wait for the result.
    void Join(size_t i, const std::string& code) {
        Device::Scope scope(D(i));
        MultiplayerManager* m = Menu(i);
        m->joinCodeInput->SetText(code);
        m->JoinGame();
    }
    std::vector<RoleVisualScript*> Players(size_t i) {
        return D(i).FindObjectsOfType<RoleVisualScript>(true);
    }
    std::vector<std::pair<std::string, Color>> ChatLines(size_t i) {
        std::vector<std::pair<std::string, Color>> out;
        for (auto* line : D(i).FindObjectsOfType<ChatMessage>(true))
            if (line->messageText) out.emplace_back(line->messageText->text, line->messageText->color);
        return out;
    }
    // Can be null until the device has its player, so tests wait for it before using it.
    ChatManager* LocalChat(size_t i) { return D(i).GetInstance<ChatManager>(); }

    // Members are destroyed in reverse order, so the devices go first, then their folders, and the
    // hub and relay they refer to go last.
    FakeRelay relay;
    InMemoryHub hub;
    std::vector<std::unique_ptr<TempDir>> dirs;
    std::vector<std::unique_ptr<Device>> devices;
};

} // namespace bramble::test
