#include "persistence/PlotSaveSystem.h"
#include "engine/core/FreedMemory.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "persistence/MoneyPreference.h"
#include "persistence/NewPlotTutorial.h"
#include "persistence/PlotBackups.h"
#include "persistence/PlotCapture.h"
#include "persistence/PlotPlayer.h"
#include "session/Session.h"

namespace bramble {

PlotSaveSystem* PlotSaveSystem::Instance() {
    Device* d = Device::CurrentOrNull();
    return d ? d->GetInstance<PlotSaveSystem>() : nullptr;
}

PlotPlayer* PlotSaveSystem::LocalPlayer() const {
    return dynamic_cast<PlotPlayer*>(Session::Of(device()).LocalPlayer());
}

void PlotSaveSystem::OnCreate() {
    if (PlotSaveSystem* other = device().GetInstance<PlotSaveSystem>(); other && other != this) {
        device().Destroy(&gameObject());
        return;
    }
    device().SetInstance<PlotSaveSystem>(this);
}

void PlotSaveSystem::OnDestroy() {
    device().ClearInstance<PlotSaveSystem>(this);
}

void PlotSaveSystem::OnApplicationQuit() {
    // Closing the game saves as save-and-exit does; the next autosave could be two minutes away.
    if (Instance() != this) return;
    if (PlotPlayer* player = LocalPlayer())
        player->SaveOnQuit();
    else
        SavePlotData(false);
}

void PlotSaveSystem::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag("Player")) return;
    if (PlotPlayer* player = LocalPlayer()) player->SetInBuildZone(true);
}

void PlotSaveSystem::OnTriggerExit(Collider& other) {
    if (!other.CompareTag("Player")) return;
    if (PlotPlayer* player = LocalPlayer()) player->SetInBuildZone(false);
}

PlotStore& PlotSaveSystem::OpenStore() {
    if (!store_)
        store_ = std::make_unique<PlotStore>(device().Data().Path(), device().GetLog(), saveFileName);
    return *store_;
}

// --- saving ------------------------------------------------------------------------------------

std::optional<std::vector<GameObject*>> PlotSaveSystem::FindPlotObjects() {
    // Without a volume or a physics world the search finds nothing, and an empty plot written
    // over the real one would lose it.
    auto* volume = GetComponent<BoxCollider>();
    if (!volume || !PhysicsWorld::Of(device())) {
        device().GetLog().Error(
            volume ? "plot save: no physics world to search the plot; the file is left as it is"
                   : "plot save: the plot save object has no box volume; the file is left as it is");
        return std::nullopt;
    }
    // Only saveable objects' own colliders are tested against the box: the plot's thousands of
    // parts, prompts and scenery colliders are never looked at.
    std::vector<Collider*> candidates;
    std::vector<const Transform*> pending;
    for (GameObject* root : device().Roots())
        pending.push_back(&root->transform());
    while (!pending.empty()) {
        const Transform* t = pending.back();
        pending.pop_back();
        GameObject& object = t->gameObject();
        if (object.CompareTag(kSaveableTag))
            for (Collider* c : object.GetComponents<Collider>())
                candidates.push_back(c);
        for (const Transform* child : t->Children())
            pending.push_back(child);
    }
    std::vector<GameObject*> found;
    processedObjects.clear();
    Bounds box = volume->GetBounds();
    for (Collider* collider : PhysicsWorld::Of(device())->OverlapBoxAmong(
             candidates, box.center, box.extents, Quaternion::Identity(), QueryTriggerInteraction::Collide)) {
        GameObject& object = collider->gameObject();
        if (!processedObjects.insert(&object).second) continue;
        found.push_back(&object);
    }
    processedObjects.clear();
    return found;
}

std::optional<PlotData> PlotSaveSystem::CapturePlot() {
    std::optional<std::vector<GameObject*>> objects = FindPlotObjects();
    if (!objects) return std::nullopt;
    PlotData plot;
    plot.savedObjects.reserve(objects->size());
    for (GameObject* object : *objects)
        plot.savedObjects.push_back(CaptureObject(*object, true));
    return plot;
}

void PlotSaveSystem::SavePlotData(bool quit) {
    PlotPlayer* player = LocalPlayer();
    if (player && moneyLoaded_) {
        if (!MoneyPreference::Save(device().Prefs(), player->StoredMoney()))
            device().GetLog().Error("plot save: the money could not be written; the next save tries again");
    } else {
        // Before the load read the money, the player's 0 would replace the real balance.
        device().GetLog().Warning("plot save: the money has not been loaded yet and is not saved");
    }
    if (Session::Of(device()).OwnsTheWorld()) {
        if (!loadComplete_)
            device().GetLog().Warning("plot save: the plot is still loading; the file is left as it is");
        else if (std::optional<std::vector<GameObject*>> objects = FindPlotObjects()) {
            double money = player && moneyLoaded_
                               ? player->StoredMoney()
                               : MoneyPreference::Load(device().Prefs(), device().GetLog());
            // Written straight from the scene: the same bytes as the captured records would give.
            PlotStore& store = OpenStore();
            if (store.SaveObjects(*objects))
                PlotBackups(device().Data().Path(), device().GetLog())
                    .Add(store.MainPath(), PlotBackupEntry::Kind::Autosave, money, device().UtcNow());
        }
    }
    if (quit) LeaveForMenu();
}

void PlotSaveSystem::LeaveForMenu() {
    if (device().Content().FindScene(kMenuScene)) {
        device().LoadScene(kMenuScene);
        return;
    }
    device().GetLog().Info("no main menu in this build; the game closes instead");
    device().RequestQuit();
}

// --- loading -----------------------------------------------------------------------------------

void PlotSaveSystem::LoadMoney(PlotPlayer& player) {
    player.RestoreMoney(MoneyPreference::Load(device().Prefs(), device().GetLog()));
    moneyLoaded_ = true;
}

void PlotSaveSystem::AdoptLocalPlayer(PlotPlayer& player) {
    if (loadStarted_) LoadMoney(player);
}

void PlotSaveSystem::LoadPlotData() {
    loadStarted_ = true;
    if (PlotPlayer* player = LocalPlayer()) LoadMoney(*player);
    if (Session::Of(device()).OwnsTheWorld()) {
        StartRoutine(RebuildPlot());
        return;
    }
    StartRoutine(enableeventsystem());
    ReportLoadComplete();
}

void PlotSaveSystem::ReportLoadComplete() {
    if (onLoadComplete) onLoadComplete();
}

Routine PlotSaveSystem::RebuildPlot() {
    // A large plot takes longer to read and parse than a frame lasts: a worker does it, and the
    // rebuild starts in the first frame after the one that started it in which the worker is done.
    reading_ = std::make_unique<PlotLoadTask>(OpenStore());
    do
        co_await NextFrame();
    while (!reading_->Done());
    PlotLoadResult loaded = reading_->Take();
    reading_.reset();
    if (loaded.kind == PlotLoadResult::Kind::New) {
        co_await Wait(1);
        UnanchorAndComplete();
        // A new player is shown the first loop.
        if (auto* tutorial = device().GetInstance<NewPlotTutorial>()) tutorial->StartTutorial();
        co_await Wait(1);
        StartRoutine(enableeventsystem());
        co_return;
    }
    if (loaded.kind == PlotLoadResult::Kind::Empty) {
        co_await Wait(1);
        UnanchorAndComplete();
        StartRoutine(enableeventsystem());
        co_return;
    }
    PlotRebuilder::Hooks hooks;
    // The host spawns each object once it is restored and in place: the spawn message carries
    // its state as it stands, so a structure without a network transform does not appear ten
    // units down on the visitors.
    hooks.created = [this](GameObject& object) {
        instantiatedObjects.emplace_back(&object);
        if (!Session::Of(object.device()).IsMultiplayer()) return;
        if (auto* identity = object.GetComponent<NetworkObject>(); identity && !identity->IsSpawned())
            identity->Spawn();
    };
    hooks.staysKinematic = [](GameObject& object) {
        for (const auto& c : object.Components())
            if (std::string_view(c->TypeName()) == "VehicleScript") return true;
        return false;
    };
    hooks.releaseBody = [](GameObject& object) {
        if (auto* body = object.GetComponent<Rigidbody>(); body && body->IsKinematic())
            body->SetIsKinematic(false);
    };
    rebuilder_ =
        std::make_unique<PlotRebuilder>(device(), std::move(loaded.plot), std::move(hooks), &CountUntilDelay);
    rebuilder_->SetFrameBudget(rebuildBudgetMs);
    // With a budget, the physics tick that takes in a batch's objects counts toward it as well.
    PhysicsWorld* world = rebuildBudgetMs > 0 ? PhysicsWorld::Of(device()) : nullptr;
    if (world) rebuilder_->CountFollowUp();
    device().GetLog().Info(Str("plot load: rebuilding ", rebuilder_->Total(), " objects"));
    while (rebuilder_->RunBatch()) {
        const uint64_t ticks = world ? world->Ticks() : 0;
        const double tickMs = world ? world->TickMsTotal() : 0;
        co_await NextFrame();
        // Frames outnumber physics ticks: two batches taken in by one tick would make that
        // frame twice as long, so the next batch waits for the tick (a few frames at most).
        for (int i = 0; world && world->Ticks() == ticks && i < kFramesToAwaitATick; ++i)
            co_await NextFrame();
        if (world && world->Ticks() != ticks) rebuilder_->NoteFollowUp(world->TickMsTotal() - tickMs);
    }
    co_await Wait(1);
    UnanchorAndComplete();
    StartRoutine(enableeventsystem());
}

void PlotSaveSystem::UnanchorAndComplete() {
    if (rebuilder_) {
        rebuilder_->ReleaseAll();
        // A large plot's records take milliseconds to free: a worker frees them and hands the
        // pages back to the system, off the frame.
        if (freeing_.joinable()) freeing_.join();
        freeing_ = std::jthread([records = rebuilder_->TakeRecords()]() mutable {
            records = PlotData{};
            ReturnFreedMemory();
        });
    }
    loadComplete_ = true;
    ReportLoadComplete();
}

Routine PlotSaveSystem::enableeventsystem() {
    co_await Wait(1);
    // While a tutorial runs, its end switches the events on instead.
    auto* tutorial = device().GetInstance<NewPlotTutorial>();
    if (tutorial && tutorial->Running()) co_return;
    if (EventSystem) EventSystem->SetActive(true);
}

} // namespace bramble
