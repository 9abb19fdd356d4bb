/*
 * Provides the shared setup of the network tests: several complete devices in one process, linked
 * by one in-memory hub and stepped by hand. Adding a device registers the same component types,
 * templates and scene everywhere, since devices have to agree on them to join and to rebuild each
 * other's objects. A test then starts the host and the visitors, spawns objects on device 0 and
 * steps frames until the messages have arrived. The test component records what reaches it, so
 * results can be read from plain fields.
 */
#pragma once
#include "engine/core/Device.h"
#include "engine/net/ClientRpc.h"
#include "engine/net/InMemoryHub.h"
#include "engine/net/NetModule.h"
#include "engine/net/NetworkManager.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/net/Replicated.h"
#include "engine/net/ServerRpc.h"
#include "support/TestDevice.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace bramble::nettest {

// A networked component with a call of every kind and a variable of every type.
class TestPot : public NetworkedComponent {
public:
    Replicated<int> FruitID{this, "FruitID", 0};
    Replicated<bool> Ripe{this, "Ripe"};
    Replicated<FixedString128> Paint{this, "colormaterialname"};

    int harvests = 0;
    int lastAmount = 0;
    // A value none of the clients in these tests has, so an untouched field can't be mistaken for
    // the host, whose id is 0.
    uint64_t lastSender = 999;
    Vector3 lastAt;
    std::optional<std::string> lastPaint;
    std::vector<int> shown;
    std::vector<std::pair<int, int>> changes;
    // Stays at -1 until the first frame has run, which tells \"not yet run\" apart from a fruit id
    // of 0.
    int fruitAtFirstFrame = -1;

    void HarvestServerRpc(int32_t amount, bool gold, float weight, Vector3 at,
                          std::optional<std::string> paint, ServerRpcParams params) {
        ++harvests;
        // Folds three arguments into one number so a single comparison covers them: amount 4, gold
        // true and weight 1.0 give 4 + 1000 + 1 = 1005. The weight loses its fraction.
        lastAmount = amount + (gold ? 1000 : 0) + int(weight);
        lastAt = at;
        lastPaint = paint;
        lastSender = params.SenderClientId;
    }
    void PokeServerRpc(ServerRpcParams params) {
        ++harvests;
        lastSender = params.SenderClientId;
    }
    void ShowClientRpc(int32_t v) { shown.push_back(v); }
    // The malformed-message tests repeat these wire ids by hand and Borrower reuses the last one,
    // so a change here has to be made there as well.
    ServerRpc<&TestPot::HarvestServerRpc> harvest{this, 0x11110001, RpcOwnership::OwnerOnly};
    ServerRpc<&TestPot::PokeServerRpc> poke{this, 0x11110002};
    ClientRpc<&TestPot::ShowClientRpc> show{this, 0x11110003};

    // Keeps the value as it was on the first frame, so a test can tell whether the replicated
    // state was in place by then or came later.
    void OnFirstFrame() override { fruitAtFirstFrame = FruitID; }
    void OnNetworkSpawn() override {
        // Subscribes only at spawn, so a value set between Instantiate and the spawn, as SpawnPot
        // does, is not recorded as a change.
        FruitID.OnValueChanged([this](const int& a, const int& b) { changes.emplace_back(a, b); });
    }
    BRAMBLE_FIELDS(TestPot, FruitID, Ripe, Paint)
};

// One more table, which only some devices know: a different build.
class ExtraScript : public NetworkedComponent {
public:
    void PingServerRpc() {}
    ServerRpc<&ExtraScript::PingServerRpc> ping{this, 0x22220001};
    BRAMBLE_COMPONENT(ExtraScript)
};

// A host and visitors as devices in one process over one in-memory hub.
class NetRig {
public:
    explicit NetRig(InMemoryNetOptions options = {}) : hub(options) {}
    // The devices go first: their transports point into the hub, their files into the folder.
    ~NetRig() { devices.clear(); }

    // Devices and managers are appended together, so index i means the same device in D(i) and
    // M(i). StartAll and the spawn helpers take device 0 as the host, so it has to be added first.
    // With extraType the table checksum differs, and the device can't join the others.
    Device& AddDevice(const std::string& name, bool extraType = false) {
        DeviceOptions o = test::QuietOptions(dir_.Path() / name, name);
        o.logToDataFolder = false;
        devices.push_back(std::make_unique<Device>(o));
        Device& d = *devices.back();
        Device::Scope scope(d);
        auto& module = d.AddModule<NetModule>();
        module.RegisterType<TestPot>();
        if (extraType) module.RegisterType<ExtraScript>();
        d.Content().RegisterTemplate("Pot", [](GameObject& g) {
            g.AddComponent<NetworkObject>();
            g.AddComponent<TestPot>();
            g.AddComponent<NetworkTransform>();
        });
        d.Content().RegisterTemplate("Mover", [](GameObject& g) {
            g.AddComponent<NetworkObject>();
            g.AddComponent<NetworkTransform>()->authority = NetworkTransform::Authority::Owner;
        });
        // Has the networked component but no NetworkObject beside it.
        d.Content().RegisterTemplate("Plain", [](GameObject& g) { g.AddComponent<TestPot>(); });
        // Builds two pots under a shelf with fruit ids 40 and 41. They come from no template, so
        // devices pair them up by order, which means the creation order must be the same
        // everywhere.
        d.Content().RegisterScene("Island", [](Device& dev) {
            dev.CreateObject("Ground");
            GameObject* shelf = dev.CreateObject("Shelf");
            for (int i = 0; i < 2; ++i) {
                GameObject* g = dev.CreateObject("ScenePot" + std::to_string(i), &shelf->transform());
                g->AddComponent<NetworkObject>();
                g->AddComponent<TestPot>()->FruitID = 40 + i;
            }
        });
        GameObject* mgr = d.CreateObject("NetworkManager");
        // The manager has to survive scene loads: it runs the session that loads the scene, and
        // managers keeps a plain pointer to its component.
        d.DontDestroyOnLoad(mgr);
        managers.push_back(mgr->AddComponent<NetworkManager>());
        managers.back()->transportFactory = hub.Factory();
        return d;
    }

    Device& D(size_t i) { return *devices[i]; }
    NetworkManager& M(size_t i) { return *managers[i]; }

    // Devices take turns within a frame, in the order they were added, so none runs ahead of the
    // others by more than one frame.
    void Step(int frames = 1) {
        for (int f = 0; f < frames; ++f)
            for (auto& d : devices)
                d->Step(1.0f / 60.0f);
    }

    // Long enough for a join (three trips) under the worst latency the tests use.
    void Settle() { Step(30); }

    // Host on device 0 and every other device joined, a few frames later.
    void StartAll() {
        // A failed ASSERT leaves only this function, not the calling test, so a test that depends
        // on the join should check the connection itself.
        ASSERT_TRUE(M(0).StartHost());
        for (size_t i = 1; i < devices.size(); ++i)
            ASSERT_TRUE(M(i).StartClient());
        Settle();
    }

    // Gives null both when the device doesn't know the id and when the object lacks the component.
    template <class T> T* Find(size_t device, uint64_t id) {
        NetworkObject* o = M(device).FindSpawnedObject(id);
        return o ? o->gameObject().GetComponent<T>() : nullptr;
    }

    // The fruit id is set before spawning, so it travels as part of the initial state and not as a
    // later change. The owner is a client id, with 0 for the host.
    NetworkObject* SpawnPot(int fruit, uint64_t owner = 0) {
        Device::Scope scope(D(0));
        GameObject* g = D(0).Instantiate("Pot");
        g->GetComponent<TestPot>()->FruitID = fruit;
        auto* no = g->GetComponent<NetworkObject>();
        no->SpawnWithOwnership(owner);
        return no;
    }

    // A "Mover" of the host's, spawned for everyone (owner: a client id hands it to that visitor).
    NetworkObject* SpawnMover(uint64_t owner = 0) {
        Device::Scope scope(D(0));
        auto* no = D(0).Instantiate("Mover")->GetComponent<NetworkObject>();
        no->SpawnWithOwnership(owner);
        return no;
    }

    test::TempDir dir_;
    InMemoryHub hub;
    std::vector<std::unique_ptr<Device>> devices;
    // Not owned here: each manager lives on an object of its device and is gone once that device
    // is.
    std::vector<NetworkManager*> managers;
};

} // namespace bramble::nettest
