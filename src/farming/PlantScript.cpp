/*
 * Grows a model from nothing to full size, swaps it for a real fruit and waits for that to go
 * before starting again. OnFirstFrame decides whether this device runs the plant, then starts
 * Life, the one loop that awaits StartGrowing and Ripen in turn, so the two never overlap. They
 * hand over through GrowingFruit, hanging_ and GrowthProgress, from which Life reads the current
 * phase. In a network game the model and the fruit are spawned before Hang places them, because
 * Hang picks its method by that.
 */
#include "farming/PlantScript.h"
#include "engine/core/Device.h"
#include "engine/net/NetworkLifetime.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/physics/Rigidbody.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/ItemScript.h"
#include "farming/ItemsHandler.h"
#include "session/Session.h"

namespace bramble {

namespace {
void Hang(GameObject& child, Transform& plant) {
    auto* mine = plant.gameObject().GetComponent<NetworkObject>();
    auto* theirs = child.GetComponent<NetworkObject>();
    if (theirs && theirs->IsSpawned()) {
        // A network object can only hang under another one; otherwise it waits in place.
        if (mine && mine->IsSpawned() && theirs->TrySetParent(mine, false))
            child.transform().SetLocalPosition({0, 0, 0});
        else
            child.transform().SetPosition(plant.Position());
        return;
    }
    child.transform().SetParent(&plant, false);
    child.transform().SetLocalPosition({0, 0, 0});
}
} // namespace

bool PlantScript::DrawGolden(Device& device) {
    return device.GetRandom().Range(1, kGoldenOdds + 1) == 1;
}

GameObject* PlantScript::HangingFruit() const {
    return hanging_.Get();
}

void PlantScript::OnFirstFrame() {
    networked_ = Session::Of(device()).IsMultiplayer();
    if (networked_ && !IsHost()) {
        // The host's fruit reaches this device as network objects.
        gameObject().RemoveComponent(this);
        return;
    }
    if (!networked_)
        if (auto* identity = GetComponent<NetworkObject>()) gameObject().RemoveComponent(identity);
    StartRoutine(Life());
}

Routine PlantScript::Life() {
    for (;;) {
        // All three are checked because fruit in a network game may wait at the plant without
        // being its child, so the child count alone could start a second round too early.
        if (transform().ChildCount() == 0 && !GrowingFruit && !hanging_) {
            co_await Wait(1);
            co_await StartGrowing();
        } else if (GrowthProgress < GrowthTime) {
            co_await Wait(kStepSeconds);
            GrowthProgress += int(kStepSeconds);
            // Both bounds guard the division: progress 0 would divide by zero, and progress above
            // GrowthTime would give a quotient of 0 and an infinite scale.
            if (GrowthProgress <= GrowthTime && GrowingFruit && GrowthProgress > 0) {
                // Integer division makes the size jump: with GrowthTime 60, progress 10, 20 and 30
                // give a sixth, a third and half of MaxScale, and 40 onwards gives all of it.
                float s = MaxScale / float(GrowthTime / GrowthProgress);
                GrowingFruit->transform().SetLocalScale({s, s, s});
            }
        } else {
            if (GrowingFruit) co_await Ripen();
            co_await Wait(1);
        }
    }
}

Routine PlantScript::StartGrowing() {
    if (Instantiating) co_return;
    ItemsHandler* items = ItemsHandler::Instance();
    if (!items || !ItemsHandler::Accept(device(), FruitToSpawn, "a wild plant")) {
        co_await Wait(60);
        co_return;
    }
    Instantiating = true;
    // Only the first round gets a head start, 0 to 59 when GrowthTime is 60; later rounds begin at
    // 0.
    GrowthProgress = FirstGrow ? device().GetRandom().Range(0, GrowthTime) : 0;
    FirstGrow = false;
    GameObject* model = device().Instantiate(items->ItemModels[size_t(FruitToSpawn)], transform().Position(),
                                             Quaternion::Identity());
    if (!model) {
        Instantiating = false;
        co_await Wait(60);
        co_return;
    }
    GrowingFruit = model;
    if (!networked_)
        MakeLocal(*model);
    else if (auto* identity = model->GetComponent<NetworkObject>())
        identity->Spawn();
    co_await NextFrame();
    if (GrowingFruit) {
        Hang(*GrowingFruit, transform());
        // Must be read before the zeroing below, since Life scales towards this value.
        MaxScale = GrowingFruit->transform().LocalScale().x;
        GrowingFruit->transform().SetLocalScale({0, 0, 0});
    }
    Instantiating = false;
}

Routine PlantScript::Ripen() {
    ItemsHandler* items = ItemsHandler::Instance();
    // Leaving here keeps GrowingFruit set, so Life tries again a second later.
    if (!items || !items->IsItem(FruitToSpawn)) co_return;
    GameObject* fruit = device().Instantiate(items->ItemPrefabs[size_t(FruitToSpawn)], transform().Position(),
                                             Quaternion::Identity());
    if (!fruit) co_return;
    if (DrawGolden(device())) {
        device().GetLog().Info("A GOLDEN fruit has spawned!!!");
        if (auto* gold = fruit->GetComponent<GoldenFruitHandler>()) gold->SetGold(true);
    }
    if (networked_)
        if (auto* identity = fruit->GetComponent<NetworkObject>()) identity->Spawn();
    device().GetLog().Info("A fruit has spawned");
    hanging_ = fruit;
    Ref<GameObject> kept = fruit;
    co_await NextFrame();
    if (!networked_ && kept) MakeLocal(*kept);
    if (kept) {
        if (auto* item = kept->GetComponent<ItemScript>()) item->StartRotting();
        if (auto* body = kept->GetComponent<Rigidbody>()) body->SetIsKinematic(true);
        Hang(*kept, transform());
    }
    if (GrowingFruit) {
        DespawnOrDestroy(*GrowingFruit);
    }
    // Once this is cleared, Life stops calling Ripen and polls each second until the fruit is
    // gone.
    GrowingFruit = nullptr;
}

} // namespace bramble
