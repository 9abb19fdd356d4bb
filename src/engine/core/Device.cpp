/*
 * Runs one engine instance: it owns the objects and modules, drives the frame and carries out
 * creation, destruction and scene changes. New components are registered, then created, enabled
 * and started in that order, and only then receive ticks. Destroy marks and queues, while the
 * hooks and the deletion run later from the queue, normally at the end of the frame. Scene loads
 * requested during a frame wait until that queue is empty. Scope makes a device current on its
 * thread while its code runs.
 */
#include "engine/core/Device.h"
#include <algorithm>
#include <random>

namespace bramble {

namespace {
thread_local Device* t_current = nullptr;

// Zero asks for a random seed made of two draws, one in the upper 32 bits; any other value is used
// as given.
uint64_t SeedFrom(uint64_t seed) {
    if (seed) return seed;
    std::random_device rd;
    return (uint64_t(rd()) << 32) ^ rd();
}

std::filesystem::path DataPathOf(const DeviceOptions& o) {
    return o.dataDir.empty() ? DataFolder::DefaultPath() : o.dataDir;
}
} // namespace

// Needs a Scope open on this thread, since the pointer is dereferenced unchecked; CurrentOrNull
// suits callers that may run outside one.
Device& Device::Current() {
    return *t_current;
}
Device* Device::CurrentOrNull() {
    return t_current;
}

// Keeping the previous device lets scopes nest: when an inner one closes, the outer device is
// current again.
Device::Scope::Scope(Device& d) : previous_(t_current) {
    t_current = &d;
}
Device::Scope::~Scope() {
    t_current = previous_;
}

// The later initialisers read options_ because the parameter has been moved from, so options_ must
// be declared before random_ and data_.
Device::Device(DeviceOptions options)
    : options_(std::move(options)), random_(SeedFrom(options_.seed)), data_(DataPathOf(options_)),
      prefs_(data_.File("prefs.json"), [this](const std::string& e) { log_.Error(e); }), routines_(time_) {
    Scope scope(*this);
    log_.SetEcho(options_.echoLog);
    std::string err;
    // The folder has to exist before the log is opened in it.
    if (!data_.Ensure(&err)) log_.Error(err);
    if (options_.logToDataFolder) log_.OpenFile(data_.File("bramblecrest.log").string());
    if (!options_.logFile.empty()) log_.OpenFile(options_.logFile);
    prefs_.Load();
}

Device::~Device() {
    Shutdown();
    Scope scope(*this);
    // Modules may own engine resources that components referred to; they go last.
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it)
        it->reset();
}

void Device::AddModuleImpl(std::type_index type, std::unique_ptr<DeviceModule> module) {
    moduleIndex_[type] = module.get();
    modules_.push_back(std::move(module));
    // Modules of equal Order keep the order they were added in. Sorting moves only the owning
    // pointers, so the addresses in moduleIndex_ stay right.
    std::stable_sort(modules_.begin(), modules_.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
}

// --- objects ---------------------------------------------------------------------------------

GameObject* Device::CreateObject(std::string name, Transform* parent) {
    auto g = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = g.get();
    // Remembers the slot in objects_, so DestroyNow can remove the object without a search.
    raw->objectIndex_ = objects_.size();
    objects_.push_back(std::move(g));
    roots_.push_back(raw);
    if (parent) {
        raw->transform().SetParent(parent, false);
    }
    return raw;
}

GameObject* Device::Instantiate(const TemplateRef& ref, Transform* parent) {
    return InstantiateImpl(ref, parent, nullptr, nullptr);
}

GameObject* Device::Instantiate(const TemplateRef& ref, Vector3 position, const Quaternion& rotation,
                                Transform* parent) {
    return InstantiateImpl(ref, parent, &position, &rotation);
}

GameObject* Device::InstantiateImpl(const TemplateRef& ref, Transform* parent, const Vector3* position,
                                    const Quaternion* rotation) {
    const TemplateBuilder* builder = content_.FindTemplate(ref.name);
    if (!builder) {
        log_.Error(Str("no object template named \"", ref.name, "\""));
        return nullptr;
    }
    Scope scope(*this);
    // While construction is open, new components are only listed. Their OnCreate waits until the
    // template is complete, renamed, parented and posed.
    BeginConstruction();
    GameObject* root = CreateObject(ref.name);
    root->templateName_ = ref.name;
    (*builder)(*root);
    root->SetName(ref.name + "(Clone)");
    // With a pose given, the pose is in world space; without, the template's pose is local to the parent.
    if (parent) root->transform().SetParent(parent, position != nullptr);
    if (position) root->transform().SetPositionAndRotation(*position, *rotation);
    EndConstruction();
    return root;
}

void Device::EndConstruction() {
    // Only the outermost call goes on: a builder that instantiates another template raises the
    // depth to 2, and the inner call returns at 1.
    if (--constructionDepth_ > 0) return;
    // OnCreate may build more objects; those join the list and run in turn.
    for (size_t i = 0; i < pendingCreate_.size(); ++i) {
        Component* c = pendingCreate_[i];
        if (c && c->IsAlive() && !c->IsBeingDestroyed() && c->owner_->ActiveInHierarchy())
            ComponentBecameLive(c);
    }
    pendingCreate_.clear();
}

void Device::AddRoot(GameObject* g) {
    roots_.push_back(g);
}

void Device::RemoveRoot(GameObject* g) {
    auto it = std::find(roots_.begin(), roots_.end(), g);
    if (it != roots_.end()) roots_.erase(it);
}

void Device::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // UnloadScene checks the flag on roots only, so marking a child must mark the top of its tree,
    // which keeps the whole tree.
    Transform* root = object->transform().Root();
    root->gameObject().persistent_ = true;
}

GameObject* Device::Find(std::string_view nameOrPath) const {
    // For "A/B/C" the root must be named A and "B/C" is looked up below it. Without a slash, first
    // is the whole text and can match at any depth.
    size_t slash = nameOrPath.find('/');
    std::string_view first = nameOrPath.substr(0, slash);
    if (slash != std::string_view::npos) {
        for (auto* r : roots_)
            if (r->ActiveInHierarchy() && r->Name() == first)
                if (Transform* t = r->transform().Find(nameOrPath.substr(slash + 1));
                    t && t->gameObject().ActiveInHierarchy())
                    return &t->gameObject();
        return nullptr;
    }
    // Depth first through the roots, active objects only.
    std::vector<const Transform*> stack;
    // Pushing in reverse makes the stack pop roots, and later children, in their listed order.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        stack.push_back(&(*it)->transform());
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        const GameObject& g = t->gameObject();
        // Skipping here leaves out the children too, as they are never pushed.
        if (!g.ActiveInHierarchy() || g.IsBeingDestroyed()) continue;
        if (g.Name() == first) return const_cast<GameObject*>(&g);
        const auto& ch = t->Children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it)
            stack.push_back(*it);
    }
    return nullptr;
}

void Device::Destroy(GameObject* object, float delaySeconds) {
    if (!object || !object->IsAlive() || object->IsBeingDestroyed()) return;
    if (delaySeconds > 0.0f) {
        // The deadline is in scaled game time, so it does not come closer while the time scale is
        // 0. The Ref copes with the object going away earlier.
        delayedDestroy_.emplace_back(Ref<GameObject>(object), time_.time + delaySeconds);
        return;
    }
    // Mark the whole subtree so look-ups stop finding it at once.
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        g->MarkDestroying();
        for (auto& c : g->components_)
            c->MarkDestroying();
        for (auto* ch : g->transform().Children())
            stack.push_back(&ch->gameObject());
    }
    // Only the top object is queued; DestroyNow gathers the subtree again. A later Destroy on a
    // marked child returns at the first check.
    destroyQueue_.push_back(object);
}

void Device::Destroy(Component* component) {
    if (!component || !component->IsAlive() || component->IsBeingDestroyed()) return;
    component->MarkDestroying();
    componentDestroyQueue_.push_back(component);
}

// --- component lifecycle -----------------------------------------------------------------------

void Device::RegisterComponent(Component* c) {
    // Bit k of the mask selects list k: a mask of 5 puts the component in the frame list (0) and
    // the late list (2).
    for (int k = 0; k < 3; ++k) {
        if (!(c->tickMask_ & (1 << k))) continue;
        TickList& list = ticks_[k];
        if (c->typeIndex_ >= list.buckets.size()) list.buckets.resize(c->typeIndex_ + 1);
        auto& bucket = list.buckets[c->typeIndex_];
        if (!bucket) {
            // Each bucket has its own heap allocation, so resizing buckets during a tick does not
            // move the vector RunTick is walking.
            bucket = std::make_unique<std::vector<Component*>>();
            list.order.push_back(c->typeIndex_);
        }
        c->tickSlot_[k] = int32_t(bucket->size());
        bucket->push_back(c);
    }
    // During construction EndConstruction makes the component live; otherwise that happens here,
    // if its object is active.
    if (constructionDepth_ > 0)
        pendingCreate_.push_back(c);
    else if (c->owner_->ActiveInHierarchy())
        ComponentBecameLive(c);
}

void Device::UnregisterComponent(Component* c) {
    for (int k = 0; k < 3; ++k) {
        if (c->tickSlot_[k] < 0) continue;
        (*ticks_[k].buckets[c->typeIndex_])[size_t(c->tickSlot_[k])] = nullptr;
        c->tickSlot_[k] = -1;
        ++ticks_[k].holes;
    }
    c->tickable_ = false;
}

void Device::ComponentBecameLive(Component* c) {
    // The object has just become active in the hierarchy (or the component was just added).
    if (constructionDepth_ > 0 && !c->created_) return; // EndConstruction will get to it
    Scope scope(*this);
    if (!c->created_) {
        // Set before the hook, so a nested call made from OnCreate cannot run it twice.
        c->created_ = true;
        c->OnCreate();
        // OnCreate may have destroyed or deactivated its own object. In the second case OnEnable
        // waits until the object is active again.
        if (!c->IsAlive() || c->IsBeingDestroyed() || !c->owner_->ActiveInHierarchy()) return;
    }
    if (c->enabled_) ActivateComponent(c);
}

// onEnabledCalled_ pairs the hooks: OnEnable does not repeat until DeactivateComponent has cleared
// the flag and run OnDisable.
void Device::ActivateComponent(Component* c) {
    if (!c->owner_->ActiveInHierarchy() || !c->created_ || c->onEnabledCalled_) return;
    c->onEnabledCalled_ = true;
    c->OnEnable();
    if (!c->IsAlive() || c->IsBeingDestroyed() || !c->onEnabledCalled_) return;
    // A component that has started before ticks again at once; a new one must pass through
    // RunPendingStarts first.
    if (c->started_)
        c->tickable_ = true;
    else
        pendingStart_.emplace_back(c);
}

void Device::DeactivateComponent(Component* c) {
    // Cleared before the hook, so a tick walk in progress already skips this component.
    c->tickable_ = false;
    if (!c->onEnabledCalled_) return;
    c->onEnabledCalled_ = false;
    Scope scope(*this);
    c->OnDisable();
}

void Device::RunPendingStarts() {
    if (pendingStart_.empty()) return;
    std::vector<Ref<Component>> batch;
    // Components enabled by an OnFirstFrame go into the emptied member list and wait for the next
    // call, so this loop is over a fixed batch.
    batch.swap(pendingStart_);
    for (auto& ref : batch) {
        Component* c = ref.Get();
        // A component switched off and on before starting is queued twice; started_ makes the
        // second entry do nothing.
        if (!c || c->IsBeingDestroyed() || c->started_) continue;
        if (!c->onEnabledCalled_) continue; // disabled again before it started; OnEnable re-queues
        c->started_ = true;
        c->OnFirstFrame();
        if (c->IsAlive() && c->onEnabledCalled_) c->tickable_ = true;
    }
}

// Walks types in the order they were first registered. The counts are taken before the calls, so
// additions to a bucket under way are left for later, and tickable_ is read just before each call,
// so a component disabled by an earlier one is skipped.
template <class F> void Device::RunTick(TickList& list, F&& call) {
    size_t types = list.order.size();
    for (size_t t = 0; t < types; ++t) {
        std::vector<Component*>& bucket = *list.buckets[list.order[t]];
        size_t n = bucket.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = bucket[i];
            if (c && c->tickable_) call(c);
        }
    }
}

void Device::CompactTickList(TickList& list, int slot) {
    if (list.holes == 0) return;
    for (uint32_t type : list.order) {
        auto& bucket = *list.buckets[type];
        // Closes the gaps while keeping the order: A, null, B becomes A, B, and the tickSlot_ of B
        // changes from 2 to 1.
        size_t w = 0;
        for (size_t r = 0; r < bucket.size(); ++r) {
            if (!bucket[r]) continue;
            bucket[r]->tickSlot_[slot] = int32_t(w);
            bucket[w++] = bucket[r];
        }
        bucket.resize(w);
    }
    list.holes = 0;
}

// --- frame -------------------------------------------------------------------------------------

namespace {
// Modules may be added while a frame runs (content builds what a spawned template needs on first
// use); the walk goes over the modules as they were when it began.
template <class F> void EachModule(const std::vector<std::unique_ptr<DeviceModule>>& modules, F&& f) {
    std::vector<DeviceModule*> now;
    now.reserve(modules.size());
    for (const auto& m : modules) now.push_back(m.get());
    for (DeviceModule* m : now) f(*m);
}
} // namespace

void Device::Step(float dt) {
    if (shutDown_) return;
    Scope scope(*this);
    if (dt < 0) dt = 0;
    ++time_.frameCount;
    time_.unscaledDeltaTime = dt;
    time_.unscaledTime += dt;
    // A long frame is cut to maximumDeltaTime before scaling, which also limits how many physics
    // steps it can cause. The unscaled values keep the full dt.
    float scaled = std::min(dt, time_.maximumDeltaTime) * time_.timeScale;
    time_.deltaTime = scaled;
    time_.time += scaled;

    EachModule(modules_, [&](DeviceModule& m) { m.OnFrameStart(*this); });
    RunPendingStarts();

    fixedAccumulator_ += scaled;
    float frameDelta = time_.deltaTime;
    // With steps of 0.02 and an empty accumulator, a frame of 0.05 runs two steps and leaves 0.01
    // for the next. The small tolerance lets a step run when rounding leaves the sum just short.
    while (fixedAccumulator_ >= time_.fixedDeltaTime - 1e-7) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        time_.fixedTime += time_.fixedDeltaTime;
        // Physics hooks read the fixed step as deltaTime; the frame's own value is put back after
        // the loop.
        time_.deltaTime = time_.fixedDeltaTime;
        time_.inPhysicsTick = true;
        RunTick(ticks_[1], [](Component* c) { c->OnPhysicsTick(); });
        EachModule(modules_, [&](DeviceModule& m) { m.OnPhysicsStep(*this, time_.fixedDeltaTime); });
        time_.inPhysicsTick = false;
    }
    time_.deltaTime = frameDelta;

    // Runs again so that components enabled during physics get OnFirstFrame before this frame's
    // OnFrame.
    RunPendingStarts();
    RunTick(ticks_[0], [](Component* c) { c->OnFrame(); });
    routines_.ResumeDue();
    RunTick(ticks_[2], [](Component* c) { c->OnLateTick(); });
    EachModule(modules_, [&](DeviceModule& m) { m.OnFrameEnd(*this); });
    EachModule(modules_, [&](DeviceModule& m) { m.OnRender(*this); });
    EndOfFrame();
}

void Device::EndOfFrame() {
    // Due delayed objects join the queue first, so they are destroyed in this same pass.
    if (!delayedDestroy_.empty()) {
        std::vector<std::pair<Ref<GameObject>, double>> keep;
        for (auto& [ref, at] : delayedDestroy_) {
            if (!ref) continue;
            if (at <= time_.time)
                Destroy(ref.Get());
            else
                keep.emplace_back(ref, at);
        }
        delayedDestroy_.swap(keep);
    }
    ProcessDestroyQueue();
    for (int k = 0; k < 3; ++k)
        CompactTickList(ticks_[k], k);
    if (pendingScene_) {
        // The request is cleared before loading, so a LoadScene made by the new scene's hooks
        // survives until the next frame end.
        std::string name = *pendingScene_;
        pendingScene_.reset();
        LoadSceneNow(name);
    }
}

void Device::ProcessDestroyQueue() {
    // Callbacks may destroy more; keep going until nothing is left.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        std::vector<Component*> comps;
        // Components go before objects, because deleting an object also deletes the components it
        // owns and a queued pointer to one would dangle. The swap lets callbacks add to the member
        // queue during the loop.
        comps.swap(componentDestroyQueue_);
        for (auto* c : comps)
            if (c->IsAlive()) DestroyComponentNow(c);
        std::vector<GameObject*> objs;
        objs.swap(destroyQueue_);
        for (auto* g : objs)
            if (g->IsAlive()) DestroyNow(g);
    }
}

void Device::ForgetInstancesOf(const Component* c) {
    for (auto it = instances_.begin(); it != instances_.end();) {
        if (it->second == static_cast<const void*>(c))
            it = instances_.erase(it);
        else
            ++it;
    }
}

void Device::DestroyComponentNow(Component* c) {
    Scope scope(*this);
    GameObject* owner = c->owner_;
    DeactivateComponent(c);
    routines_.StopAllOf(c);
    if (c->created_) c->OnDestroy();
    // OnDestroy may have started another routine, which must not outlive the component.
    routines_.StopAllOf(c);
    UnregisterComponent(c);
    ForgetInstancesOf(c);
    auto& list = owner->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it); // deletes it; Refs now see it as gone
}

void Device::DestroyNow(GameObject* object) {
    Scope scope(*this);
    // Collect the subtree, parents before children.
    std::vector<GameObject*> all;
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        all.push_back(g);
        // Marks again, as children may have been attached since Destroy marked the subtree.
        g->MarkDestroying();
        const auto& ch = g->transform().Children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it)
            stack.push_back(&(*it)->gameObject());
    }
    // The passes are separate so that OnDisable has run across the whole subtree before the first
    // OnDestroy, and nothing is freed until both are done. Hooks can therefore still reach other
    // objects of the subtree.
    for (auto* g : all) {
        EachModule(modules_, [&](DeviceModule& m) { m.OnObjectDestroying(*this, *g); });
        for (auto& c : g->components_) {
            c->MarkDestroying();
            DeactivateComponent(c.get());
            routines_.StopAllOf(c.get());
        }
    }
    for (auto* g : all)
        for (auto& c : g->components_) {
            if (c->created_) c->OnDestroy();
            routines_.StopAllOf(c.get());
        }
    for (auto* g : all)
        for (auto& c : g->components_) {
            UnregisterComponent(c.get());
            ForgetInstancesOf(c.get());
        }
    object->transform().DetachFromParent();
    if (object->transform().Parent() == nullptr) RemoveRoot(object);
    // Children first, so no object outlives the parent it points at.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        GameObject* g = *it;
        for (auto& c : g->components_)
            c->MarkDead();
        g->MarkDead();
        size_t idx = g->objectIndex_;
        std::unique_ptr<GameObject> owned = std::move(objects_[idx]);
        // The last object fills the gap: removing index 1 of five moves the one at 4 to 1 and
        // updates its objectIndex_.
        if (idx + 1 != objects_.size()) {
            objects_[idx] = std::move(objects_.back());
            objects_[idx]->objectIndex_ = idx;
        }
        objects_.pop_back();
        // The children were deleted earlier in this loop, so these pointers are stale and are
        // dropped before owned deletes the object.
        owned->transform_.children_.clear();
        owned->transform_.parent_ = nullptr;
    }
}

// --- scenes ------------------------------------------------------------------------------------

void Device::LoadScene(const std::string& name) {
    // Only notes the name; a second request in the same frame replaces the first.
    pendingScene_ = name;
}

void Device::UnloadScene() {
    std::vector<GameObject*> doomed;
    for (auto* r : roots_)
        if (!r->persistent_) doomed.push_back(r);
    for (auto* g : doomed)
        Destroy(g);
    // Drained here rather than at the frame end, so the old scene's hooks are done before the next
    // builder runs.
    ProcessDestroyQueue();
    for (int k = 0; k < 3; ++k)
        CompactTickList(ticks_[k], k);
}

bool Device::LoadSceneNow(const std::string& name) {
    const SceneBuilder* builder = content_.FindScene(name);
    // Checked before unloading, so an unknown name leaves the current scene in place.
    if (!builder) {
        log_.Error(Str("no scene named \"", name, "\""));
        return false;
    }
    Scope scope(*this);
    UnloadScene();
    activeScene_ = name;
    BeginConstruction();
    (*builder)(*this);
    EndConstruction();
    // By now OnCreate and OnEnable have run for the scene's active components, but OnFirstFrame
    // waits for the next Step.
    EachModule(modules_, [&](DeviceModule& m) { m.OnSceneLoaded(*this, name); });
    return true;
}

// --- shutdown ----------------------------------------------------------------------------------

void Device::Shutdown() {
    if (shutDown_) return;
    Scope scope(*this);
    // Refs are used because a quit hook might cause later entries to be deleted.
    std::vector<Ref<Component>> live;
    for (auto& g : objects_)
        if (g->ActiveInHierarchy())
            for (auto& c : g->components_)
                if (c->created_) live.emplace_back(c.get());
    for (auto& r : live)
        if (auto* c = r.Get()) c->OnApplicationQuit();
    shutDown_ = true;
    // Persistent roots are included, unlike in UnloadScene. The copy is needed because destruction
    // edits roots_.
    std::vector<GameObject*> all(roots_.begin(), roots_.end());
    for (auto* g : all)
        Destroy(g);
    ProcessDestroyQueue();
    routines_.StopAll();
    EachModule(modules_, [&](DeviceModule& m) { m.OnShutdown(*this); });
    // Comes last so that preferences changed by the hooks or modules above are written too.
    if (prefs_.Dirty()) prefs_.Flush();
}

void Device::TakeMovedTracked(std::vector<Transform*>& out) {
    out.clear();
    // Hands over the list and takes the caller's emptied storage in return, so capacity is reused.
    // Clearing listed_ allows a transform to be listed again.
    out.swap(movedTracked_);
    for (Transform* t : out)
        t->listed_ = false;
}

} // namespace bramble
