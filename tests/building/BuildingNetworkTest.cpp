/*
 * Runs a host and its visitors as separate game devices in one process and checks that building
 * belongs to the host while its results reach the visitors. A test first calls Start, then
 * HostPending to open a structure and drag it, then HostPlace to set it down; the order matters
 * because HostPlace works on the pending object that HostPending leaves behind. Code that touches
 * a device's game state runs inside With on that device, and StepAll advances the whole network so
 * that calls and replicated values can arrive before the next check.
 */
#include "building/BuildingHandler.h"
#include "building/CheckPlacement.h"
#include "building/SelectManager.h"
#include "building/StructureHandler.h"
#include "building/StructureMoveScript.h"
#include "building/StructureProximityDetector.h"
#include "building/StructureSelectionScreen.h"
#include "engine/render/MeshRenderer.h"
#include "farming/PaintableSurface.h"
#include "player/PlayerHandler.h"
#include "support/GameScenario.h"

namespace bramble {
namespace {

class BuildingOnline : public ::testing::Test {
protected:
    // ASSERT macros return from the enclosing function, which must therefore return void; this is
    // why Start and HostPlace give nothing back.
    void Start(int visitors) {
        net_ = std::make_unique<test::NetworkGame>(dir_.Path());
        devices_ = net_->AddHostAndVisitors(visitors);
        ASSERT_TRUE(net_->PlayTogether());
        // Waits at most 300 steps for loading, so a host that never finishes cannot hang the test.
        for (int i = 0; i < 300 && !Host().Game()->GameDoneLoading; ++i)
            net_->StepAll(1);
        net_->StepAll(10);
        // A ray cast with an empty mask hits nothing, so the pointer cannot overwrite the pos that
        // the tests write by hand.
        Host().With([&] { BuildingHandler::Instance()->layerMask = LayerMask::Nothing(); });
    }
    // Index 0 is the host and visitor i sits at i + 1, the same numbering that net_->Manager uses.
    test::GameDevice& Host() { return *devices_[0]; }
    test::GameDevice& Visitor(size_t i = 0) { return *devices_[i + 1]; }
    // The host opens a box and drags the structure to (x, z).
    GameObject* HostPending(const char* prefab, float x, float z) {
        Host().With([&] {
            BuildingHandler* h = BuildingHandler::Instance();
            auto* s = StructureHandler::Instance();
            int id = s->FindByObjectName(prefab);
            h->pos = {x, 0.2f, z};
            h->SelectObject(id);
            h->HoldingDownMove = true;
        });
        // The structure closes a third of the remaining distance per frame, so 20 steps leave
        // about (2/3)^20, or 0.0003, of the way. HoldingDownMove has to stay set for all of them.
        net_->StepAll(20);
        return Host().With([&] {
            BuildingHandler::Instance()->HoldingDownMove = false;
            return BuildingHandler::Instance()->pendingObj.Get();
        });
    }
    void HostPlace() {
        Host().With([&] {
            GameObject* p = BuildingHandler::Instance()->pendingObj.Get();
            ASSERT_NE(p, nullptr);
            // Child 1 carries the proximity detector, through which the move script is reached;
            // child 0 is the part the tests pass to Select.
            auto* d = p->transform().GetChild(1)->gameObject().GetComponent<StructureProximityDetector>();
            ASSERT_TRUE(BuildingHandler::Instance()->CanPlace);
            d->structuremovescript->OnEmptySpaceClick(false);
        });
        net_->StepAll(5);
    }
    // Finds a visitor's own copy of a structure by network id, since pointers from the host mean
    // nothing there. Gives null when that visitor has no such spawned object.
    GameObject* OnVisitor(uint64_t id, size_t v = 0) {
        NetworkObject* o = net_->Manager(v + 1).FindSpawnedObject(id);
        return o ? &o->gameObject() : nullptr;
    }

    // Members are destroyed in reverse order, so the network game goes before the directory it was
    // given.
    test::TempDir dir_;
    std::unique_ptr<test::NetworkGame> net_;
    std::vector<test::GameDevice*> devices_;
};

TEST_F(BuildingOnline, OnlyTheHostSeesTheBuildToolbarWhileItBuildsOrSelects) {
    Start(1);
    auto shown = [](test::GameDevice& d) {
        return d.With([] {
            BuildingHandler* h = BuildingHandler::Instance();
            return h && h->buildToolbar && h->buildToolbar->ActiveInHierarchy();
        });
    };
    // The shown helper returns false for a missing toolbar as well as a hidden one, so without
    // this check the later EXPECT_FALSE could pass for the wrong reason.
    ASSERT_TRUE(Visitor().With([] { return BuildingHandler::Instance() && BuildingHandler::Instance()->buildToolbar; }))
        << "the visitor has the toolbar; it is hidden, not missing";
    // The visitor stands by the plot while the host places a wall.
    Visitor().With([] { PlayerHandler::Instance()->SetInBuildZone(true); });
    GameObject* wall = HostPending("WallPlain", 18, 2);
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(shown(Host())) << "the host is placing";
    EXPECT_FALSE(shown(Visitor())) << "a visitor builds nothing in the host's world";
    HostPlace();
    // Placing is over by now, so the toolbar has to stay up because of the selection alone.
    Host().With([&] { SelectManager::Instance()->Select(&wall->transform().GetChild(0)->gameObject()); });
    net_->StepAll(3);
    EXPECT_TRUE(shown(Host())) << "the host has a structure selected";
    EXPECT_FALSE(shown(Visitor()));
}

TEST_F(BuildingOnline, TheVisitorSeesTheStructureAppearMoveAndChangeColour) {
    Start(1);
    GameObject* wall = HostPending("WallPlain", 18, 2);
    ASSERT_NE(wall, nullptr);
    // The id is read while the structure is still pending and used after placement, so placing
    // must keep the same network object.
    uint64_t id = Host().With([&] { return wall->GetComponent<NetworkObject>()->NetworkObjectId(); });
    HostPlace();
    GameObject* seen = OnVisitor(id);
    ASSERT_NE(seen, nullptr);
    Visitor().With([&] { EXPECT_NEAR(seen->transform().Position().x, 18, 1e-2); });
    // Move it two cells east.
    Host().With([&] {
        SelectManager::Instance()->Select(&wall->transform().GetChild(0)->gameObject());
        SelectManager::Instance()->Move();
        BuildingHandler::Instance()->pos = {22, 0.2f, 2};
        BuildingHandler::Instance()->HoldingDownMove = true;
    });
    net_->StepAll(20);
    Host().With([&] { BuildingHandler::Instance()->HoldingDownMove = false; });
    HostPlace();
    net_->StepAll(20);
    // The pointer from before the move is reused: a move must shift the visitor's existing object,
    // not replace it.
    Visitor().With([&] { EXPECT_NEAR(seen->transform().Position().x, 22, 1e-2); });
    Host().With([&] { wall->GetComponent<PaintableSurface>()->ApplyPaint("PaintRed"); });
    net_->StepAll(5);
    Visitor().With([&] {
        auto* surface = seen->GetComponent<PaintableSurface>();
        // Checks both the replicated paint name and the material really applied, as the first
        // could arrive without the second.
        EXPECT_EQ(surface->AppliedPaint.Value().View(), "PaintRed");
        EXPECT_EQ(surface->Paintedobjects[0]->GetMaterial()->name, "PaintRed");
    });
    // Undo of the placement chain removes it for everyone in the end.
    Host().With([&] {
        // Undo runs newest first. Two calls must be enough even though paint was applied after the
        // move.
        BuildingHandler::Instance()->Undo(); // the move
        BuildingHandler::Instance()->Undo(); // the placement
    });
    net_->StepAll(5);
    EXPECT_EQ(OnVisitor(id), nullptr);
}

TEST_F(BuildingOnline, AVisitorsDeletePaintAndDeselectChangeNothingOnTheHost) {
    Start(1);
    GameObject* tile = HostPending("FloorTile", 20, -2);
    HostPlace();
    // The host needs a live selection here; otherwise the visitor's calls would have no target and
    // the test would prove nothing.
    Host().With([&] { SelectManager::Instance()->Select(&tile->transform().GetChild(0)->gameObject()); });
    Host().With([&] { EXPECT_TRUE(SelectManager::Instance()->Screen()->selectUI->ActiveSelf()); });
    Visitor().With([&] {
        SelectManager* s = SelectManager::Instance();
        ASSERT_NE(s, nullptr);
        // Rules out an unspawned manager as the reason why the calls have no effect.
        ASSERT_TRUE(s->IsSpawned());
        s->deleteServerRpc();
        s->paintServerRpc();
        s->deselectServerRpc();
    });
    net_->StepAll(10);
    Host().With([&] {
        SelectManager* s = SelectManager::Instance();
        ASSERT_TRUE(bool(tile->transform().Parent() == nullptr));
        EXPECT_EQ(s->selectedObject.Get(), &tile->transform().GetChild(0)->gameObject());
        EXPECT_TRUE(s->Screen()->selectUI->ActiveSelf());
        EXPECT_TRUE(tile->GetComponent<PaintableSurface>()->AppliedPaint.Value().Empty());
        // The host's own call, from its player's screen action, still works.
        PlayerHandler::Instance()->ConfirmDeleteTile();
    });
    net_->StepAll(5);
    // The tile is the one structure this test places, so an empty list means that it was deleted.
    Host().With([&] { EXPECT_TRUE(Host()->FindObjectsOfType<CheckPlacement>().empty()); });
}

TEST_F(BuildingOnline, WithThreeVisitorsThePendingStructureMovesOncePerHostFrame) {
    Start(3);
    GameObject* g = HostPending("Table", 18, 0);
    ASSERT_NE(g, nullptr);
    Host().With([&] {
        BuildingHandler* h = BuildingHandler::Instance();
        h->pos = {26, 0.2f, 0};
        h->HoldingDownMove = true;
    });
    // Every visitor asks for the frame step each frame, as peers of every version may.
    auto frame = [&] {
        for (size_t v = 0; v < 3; ++v)
            Visitor(v).With([&] { BuildingHandler::Instance()->updateOnServerRpc(); });
        net_->StepAll(1);
    };
    // Gets the drag and the visitors' calls going before the baseline is read.
    for (int i = 0; i < 3; ++i)
        frame();
    int64_t before = Host().With([&] { return BuildingHandler::Instance()->StepsRun(); });
    float x0 = Host().With([&] { return g->transform().Position().x; });
    const int frames = 5;
    for (int i = 0; i < frames; ++i)
        frame();
    Host().With([&] {
        // Counting steps catches extra ones even near the target, where positions differ too
        // little to tell.
        EXPECT_EQ(BuildingHandler::Instance()->StepsRun() - before, frames);
        // One third of the way per 60 Hz frame, not four thirds.
        float expect = x0;
        // Repeats the easing from x0: with 3 units left, five frames leave 3 * (2/3)^5, about 0.4.
        for (int i = 0; i < frames; ++i)
            expect += (26 - expect) / 3;
        EXPECT_NEAR(g->transform().Position().x, expect, 1e-2);
    });
}

} // namespace
} // namespace bramble
