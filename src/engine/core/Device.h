#pragma once
#include "engine/core/Clock.h"
#include "engine/core/DeviceModule.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Preferences.h"
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace bramble {

struct DeviceOptions {
    std::string name = "device";
    std::filesystem::path dataDir; // empty: the default data folder
    bool headless = true;
    uint64_t seed = 0; // 0: seeded from the system's random source
    bool echoLog = true;
    bool logToDataFolder = true; // also write "bramblecrest.log" in the data folder
    std::string logFile;         // extra log file (--log)
};

// Everything one running copy of the game has: its scene, time, log, random source, clock,
// preferences, data folder, content, engine modules and single instances. Several devices can
// live in one process (tests step a host and its visitors in turn); the device being stepped is
// the current one.
class Device {
public:
    explicit Device(DeviceOptions options = {});
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    static Device& Current();
    static Device* CurrentOrNull();
    // Makes a device current for the scope's lifetime.
    class Scope {
    public:
        explicit Scope(Device& d);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Device* previous_;
    };

    const std::string& Name() const { return options_.name; }
    bool Headless() const { return options_.headless; }
    Log& GetLog() { return log_; }
    Time& GetTime() { return time_; }
    const Time& GetTime() const { return time_; }
    Random& GetRandom() { return random_; }
    Clock& GetClock() { return clock_; }
    Clock::TimePoint UtcNow() const { return clock_.UtcNow(); }
    Preferences& Prefs() { return prefs_; }
    DataFolder& Data() { return data_; }
    ContentRegistry& Content() { return content_; }
    RoutineScheduler& Routines() { return routines_; }

    // --- Scene objects ---
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Creates the object from a registered template, named "<Name>(Clone)"; nullptr (logged)
    // when the template does not exist.
    GameObject* Instantiate(const TemplateRef& ref, Transform* parent = nullptr);
    GameObject* Instantiate(const TemplateRef& ref, Vector3 position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    bool HasTemplate(std::string_view name) const { return content_.FindTemplate(name) != nullptr; }
    // Destroyed at the end of this frame (or after delaySeconds of game time).
    void Destroy(GameObject* object, float delaySeconds = 0.0f);
    void Destroy(Component* component);
    void DontDestroyOnLoad(GameObject* object);

    // An active object by name, or by a path "Root/Child/Grandchild".
    GameObject* Find(std::string_view nameOrPath) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const {
        for (auto* root : roots_)
            if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto* root : roots_)
            for (auto* t : root->GetComponentsInChildren<T>(includeInactive))
                out.push_back(t);
        return out;
    }
    const std::vector<GameObject*>& Roots() const { return roots_; }
    size_t ObjectCount() const { return objects_.size(); }
    // Rises whenever any transform's world pose changes; lets a subsystem that mirrors poses
    // (physics) skip its scan in a frame in which nothing moved.
    uint64_t PoseChanges() const { return poseChanges_; }
    void NotePoseChange() { ++poseChanges_; }
    // Tracked transforms (Transform::Track) whose world pose changed since the last call, each
    // once; the list is handed over and starts empty again.
    void TakeMovedTracked(std::vector<Transform*>& out);

    // --- Scenes ---
    // Replaces the current scene at the end of this frame; objects kept with DontDestroyOnLoad stay.
    void LoadScene(const std::string& name);
    // Same, at once (start-up and tests).
    bool LoadSceneNow(const std::string& name);
    const std::string& ActiveScene() const { return activeScene_; }

    // --- Single instances (one per device) ---
    template <class T> void SetInstance(T* instance) { instances_[std::type_index(typeid(T))] = instance; }
    template <class T> T* GetInstance() const {
        auto it = instances_.find(std::type_index(typeid(T)));
        return it == instances_.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <class T> void ClearInstance(T* ifThis) {
        auto it = instances_.find(std::type_index(typeid(T)));
        if (it != instances_.end() && it->second == ifThis) instances_.erase(it);
    }

    // --- Per-device state of the layers above the engine ---
    // Made on first use from the device (T(Device&)) and kept for the device's life, so a layer
    // can keep what it knows per device without a global.
    template <class T> T& State() {
        std::shared_ptr<void>& slot = states_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>(*this);
        return *static_cast<T*>(slot.get());
    }

    // --- Engine modules ---
    template <class M, class... A> M& AddModule(A&&... args) {
        auto m = std::make_unique<M>(std::forward<A>(args)...);
        M& ref = *m;
        AddModuleImpl(std::type_index(typeid(M)), std::move(m));
        return ref;
    }
    template <class M> M* GetModule() const {
        auto it = moduleIndex_.find(std::type_index(typeid(M)));
        return it == moduleIndex_.end() ? nullptr : static_cast<M*>(it->second);
    }

    // --- Running ---
    // One frame of dt seconds of real time.
    void Step(float dt);
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    // Ends the game as closing the window does: OnApplicationQuit, preferences flushed, every
    // object destroyed with its callbacks. Safe to call twice.
    void Shutdown();

    // Construction scope: components created inside get OnCreate only when the outermost scope
    // ends, so a template's components all exist before any of them starts.
    void BeginConstruction() { ++constructionDepth_; }
    void EndConstruction();

private:
    friend class GameObject;
    friend class Component;

    struct TickList {
        std::vector<uint32_t> order;
        std::vector<std::unique_ptr<std::vector<Component*>>> buckets;
        size_t holes = 0;
    };
    void AddModuleImpl(std::type_index type, std::unique_ptr<DeviceModule> module);
    GameObject* InstantiateImpl(const TemplateRef& ref, Transform* parent, const Vector3* position,
                                const Quaternion* rotation);
    void RegisterComponent(Component* c);
    void UnregisterComponent(Component* c);
    void ComponentBecameLive(Component* c);
    void ActivateComponent(Component* c);
    void DeactivateComponent(Component* c);
    void RunPendingStarts();
    template <class F> void RunTick(TickList& list, F&& call);
    void CompactTickList(TickList& list, int slot);
    void EndOfFrame();
    void ProcessDestroyQueue();
    void DestroyNow(GameObject* object);
    void DestroyComponentNow(Component* c);
    void UnloadScene();
    void AddRoot(GameObject* g);
    void RemoveRoot(GameObject* g);
    void ForgetInstancesOf(const Component* c);

    DeviceOptions options_;
    // Declared first so that it goes last: objects destroyed with the device may still read it.
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
    Log log_;
    Time time_;
    Random random_;
    Clock clock_;
    DataFolder data_;
    Preferences prefs_;
    ContentRegistry content_;
    RoutineScheduler routines_;
    // Before the objects, so that it outlives their transforms.
    std::vector<Transform*> movedTracked_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    TickList ticks_[3];
    std::vector<Component*> pendingCreate_;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<std::pair<Ref<GameObject>, double>> delayedDestroy_;
    std::unordered_map<std::type_index, void*> instances_;
    std::vector<std::unique_ptr<DeviceModule>> modules_;
    std::unordered_map<std::type_index, DeviceModule*> moduleIndex_;
    std::optional<std::string> pendingScene_;
    std::string activeScene_;
    double fixedAccumulator_ = 0;
    int constructionDepth_ = 0;
    bool quitRequested_ = false;
    bool shutDown_ = false;
    uint64_t poseChanges_ = 0;
    friend class Transform;
};

} // namespace bramble
