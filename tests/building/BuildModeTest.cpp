/*
 * Plays build mode on the real game content and checks the small pieces under it: grid rounding,
 * the structure catalogue and the build script reader. The BuildMode fixture starts a whole game
 * in a temporary folder and drives it in two alternating ways: With runs code against the game's
 * objects, and Step lets frames pass so that movement, overlap and easing take effect. Pending
 * opens a structure and drags it to a spot, Place taps to confirm, and Build does both. Tests of
 * saved data destroy the game and call StartGame again on the same folder, so pointers into the
 * first game must not be used afterwards.
 */
#include "building/BuildScript.h"
#include "building/BuildingHandler.h"
#include "building/CheckPlacement.h"
#include "building/SelectManager.h"
#include "building/StructureCatalogue.h"
#include "building/StructureHandler.h"
#include "building/StructureMoveScript.h"
#include "building/StructureProximityDetector.h"
#include "building/StructureSelectionScreen.h"
#include "content/BuildingContent.h"
#include "economy/StorePedestalProximityDetector.h"
#include "economy/StorePedestalScript.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "farming/BoxxedStructureScript.h"
#include "farming/ItemsHandler.h"
#include "farming/ItemStorageSlot.h"
#include "farming/PaintVialScript.h"
#include "farming/PaintableSurface.h"
#include "farming/PlantPotScript.h"
#include "player/PlayerHand.h"
#include <map>
#include "prompts/ItemProximityDetector.h"
#include "support/GameScenario.h"
#include <fstream>

namespace bramble {
namespace {

// Clicks a button by its path under root, calling its handler directly with no pointer involved. A
// null root, a wrong path and an object without a Button all end in the same failure, which names
// the path. The assertion leaves only this function, so the calling test carries on.
void Press(GameObject* root, const char* path) {
    Transform* t = root ? root->transform().Find(path) : nullptr;
    Button* b = t ? t->gameObject().GetComponent<Button>() : nullptr;
    ASSERT_NE(b, nullptr) << path;
    b->HandleClick();
}

// Worked on a grid of 2: 3.1 leaves 1.1, above half a cell, and goes up to 4; 1.0 leaves exactly
// half and falls to 0; -3.1 leaves -1.1, which is not positive, and stays at -2. On a grid of 0.5,
// 0.3 is above 0.25 and becomes 0.5.
TEST(GridRounding, FullAndQuarterGridWithTheNegativeRule) {
    struct Case {
        float v, g, want;
    };
    // Remainders keep the sign of v and only positive ones above half a cell round up.
    const Case cases[] = {{2.9f, 2, 2},   {3.1f, 2, 4},   {-2.9f, 2, -2}, {-3.1f, 2, -2}, {1.0f, 2, 0},
                          {3.0f, 2, 2},   {0.0f, 2, 0},   {4.0f, 2, 4},   {-1.0f, 2, 0},  {-4.0f, 2, -4},
                          {0.3f, 0.5f, 0.5f}, {0.2f, 0.5f, 0}, {-0.3f, 0.5f, 0}, {7.9f, 2, 8}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(BuildingHandler::RoundTo(c.v, c.g), c.want) << c.v << " on " << c.g;
    BuildingHandler h;
    h.gridSize = 2;
    EXPECT_FLOAT_EQ(h.RoundToNearestGrid(2.9f), 2);
    EXPECT_FLOAT_EQ(h.RoundToHalfGrid(0.3f), 0.5f); // grid off: a quarter of 2
}

// The curve has to pass 1 on its way and still finish on it, which is what makes a turning
// structure swing past its target and come back.
TEST(GridRounding, EaseOutBackOvershootsAndEndsOnOne) {
    EXPECT_NEAR(BuildingHandler::EaseOutBack(0), 0, 1e-6);
    EXPECT_NEAR(BuildingHandler::EaseOutBack(1), 1, 1e-6);
    float peak = 0;
    for (int i = 1; i < 100; ++i)
        peak = std::max(peak, BuildingHandler::EaseOutBack(float(i) / 100));
    EXPECT_GT(peak, 1.05f);
}

TEST(StructureCatalogue, RowsAreCheckedAndBounded) {
    Log log;
    // These four fail as a whole: text that is not JSON, an empty list, a list whose only row has
    // id 1 instead of 0, and a file one byte over the size limit.
    EXPECT_FALSE(StructureCatalogue::Parse("not json", log));
    EXPECT_FALSE(StructureCatalogue::Parse(R"({"structures": []})", log));
    EXPECT_FALSE(StructureCatalogue::Parse(R"({"structures": [{"id": 1, "name": "A", "template": "A"}]})", log));
    EXPECT_FALSE(StructureCatalogue::Parse(std::string(StructureCatalogue::kMaxFileBytes + 1, ' '), log));
    // Rows 1 to 3 are bad in one way each: a template name that is a path, an empty name, and a
    // usesGrid that is not a boolean.
    auto c = StructureCatalogue::Parse(R"({"structures": [
        {"id": 0, "name": "Wall", "template": "WallPlain", "usesGrid": false, "icon": [1, 0, 0, 1]},
        {"id": 1, "name": "Bad", "template": "../../etc/passwd"},
        {"id": 2, "name": "", "template": "Table"},
        {"id": 3, "name": "Table", "template": "Table", "usesGrid": "yes"},
        {"id": 4, "name": "Lamp", "template": "FloorLamp"}]})",
                                       log);
    ASSERT_TRUE(c);
    // A bad row keeps its place with an empty prefab instead of being dropped. Ids double as
    // indexes, so dropping row 1 would shift the lamp from 4 to 3. The lamp also shows that
    // usesGrid is true when left out.
    ASSERT_EQ(c->structures.size(), 5u);
    EXPECT_EQ(c->structures[0].prefab, "WallPlain");
    EXPECT_FALSE(c->structures[0].usesGrid);
    for (int i : {1, 2, 3}) EXPECT_TRUE(c->structures[size_t(i)].prefab.empty()) << i;
    EXPECT_EQ(c->structures[4].prefab, "FloorLamp");
    EXPECT_TRUE(c->structures[4].usesGrid);
}

TEST(StructureCatalogue, NamesMatchWithoutCloneMarksAndBlanks) {
    StructureHandler h;
    // The position in this list is the structure's id, so "Table" is expected at 1. "Tables" must
    // give -1, because a shared beginning is not a match.
    h.StructurePrefab = {TemplateRef("FloorTile"), TemplateRef("Table")};
    EXPECT_EQ(h.FindByObjectName("Table(Clone)"), 1);
    EXPECT_EQ(h.FindByObjectName("  Table(Clone)(Clone) "), 1);
    EXPECT_EQ(h.FindByObjectName("FloorTile"), 0);
    EXPECT_EQ(h.FindByObjectName("Tables"), -1);
}

// A single-player game on the real content with the pointer held where the test puts it.
class BuildMode : public ::testing::Test {
protected:
    void SetUp() override { StartGame(); }
    // Also called by tests after game_.reset(), to load what the first game saved: dir_ outlives
    // the game, so the new one finds the same files.
    void StartGame() {
        game_ = std::make_unique<test::GameDevice>(dir_.Path());
        game_->Start();
        ASSERT_TRUE(game_->UntilPlaying());
        game_->With([&] {
            ASSERT_NE(H(), nullptr);
            // With no layers to hit, the real pointer can't overwrite the pos that Pending sets.
            H()->layerMask = LayerMask::Nothing(); // the test points
        });
    }
    BuildingHandler* H() { return BuildingHandler::Instance(); }
    // Looks up by template name, not by the name shown to players; the two can differ, as with
    // "CropPlot" and "Crop Plot". Gives -1 when there is none.
    int IdOf(const char* prefab) {
        return game_->With([&] {
            auto* s = StructureHandler::Instance();
            for (size_t i = 0; i < s->StructurePrefab.size(); ++i)
                if (s->StructurePrefab[i].name == prefab) return int(i);
            return -1;
        });
    }
    // Opens a box of the structure and drags it to (x, z) on the floor being edited.
    GameObject* Pending(const char* prefab, float x, float z) {
        // Returns the structure still pending, snapped to the grid but not yet placed. A bad
        // prefab name fails the expectation here, and the test continues with id -1.
        int id = IdOf(prefab);
        EXPECT_GE(id, 0) << prefab;
        game_->With([&] {
            BuildingHandler* h = H();
            // Each floor is 2 * FloorDifference higher than the one below, so the target height
            // follows the floor being edited.
            h->pos = {x, GroundY() + 2 * h->FloorDifference * float(h->FloorEditing), z};
            h->SelectObject(id);
            // The move is held for 20 steps so that the structure reaches pos, then released. The
            // two extra steps let the overlap state settle before a test reads CanPlace.
            h->HoldingDownMove = true;
        });
        game_->Step(20);
        game_->With([&] { H()->HoldingDownMove = false; });
        game_->Step(2);
        return game_->With([&] { return H()->pendingObj.Get(); });
    }
    // Confirms placement the way a tap does, through the move panel that the detector on the
    // structure's second child points to. Returns false when nothing is pending or the panel is
    // missing.
    bool Place() {
        return game_->With([&] {
            BuildingHandler* h = H();
            GameObject* p = h->pendingObj.Get();
            auto* detector = p ? p->transform().GetChild(1)->gameObject().GetComponent<StructureProximityDetector>()
                               : nullptr;
            if (!detector || !detector->structuremovescript) return false;
            // Read before the tap, since placing ends the build and the flag would no longer speak
            // for this structure. The tap is sent even when placing is refused, so a test can
            // check that it changes nothing.
            bool could = h->CanPlace;
            detector->structuremovescript->OnEmptySpaceClick(false);
            return could;
        });
    }
    // The pointer stays good after placement: the pending object itself becomes the placed
    // structure, and no copy is made.
    GameObject* Build(const char* prefab, float x, float z) {
        GameObject* g = Pending(prefab, x, z);
        EXPECT_TRUE(Place()) << prefab << " at " << x << ", " << z;
        game_->Step(2);
        return g;
    }
    float GroundY() { return 0.2f; }
    std::shared_ptr<Material> PadMaterial(GameObject* g) {
        return game_->With([&] { return g->GetComponent<MeshRenderer>()->GetMaterial(); });
    }

    test::TempDir dir_;
    std::unique_ptr<test::GameDevice> game_;
};

TEST_F(BuildMode, APendingStructureSnapsToTheGridAndRestsOnTheFloor) {
    // On the grid of 2, 18.9 leaves 0.9 and falls to 18, while -3.1 leaves a negative remainder
    // and goes to -2.
    GameObject* tile = Pending("FloorTile", 18.9f, -3.1f);
    ASSERT_NE(tile, nullptr);
    game_->With([&] {
        Vector3 p = tile->transform().Position();
        EXPECT_NEAR(p.x, 18, 1e-3);
        EXPECT_NEAR(p.z, -2, 1e-3); // toward zero
        EXPECT_NEAR(p.y, GroundY(), 0.011);
        EXPECT_TRUE(H()->CanPlace);
        // The pad's material shows the state: materials[0] while placing is allowed, materials[1]
        // while it is refused, and materials[2] once placed.
        EXPECT_EQ(PadMaterial(tile), H()->materials[0]);
    });
    EXPECT_TRUE(Place());
    game_->With([&] {
        EXPECT_EQ(H()->pendingObj.Get(), nullptr);
        EXPECT_FALSE(H()->isBuilding);
        EXPECT_EQ(PadMaterial(tile), H()->materials[2]);
    });
}

TEST_F(BuildMode, OverlapBlocksOnTheSameFloorOnly) {
    Build("FloorTile", 20, 2);
    GameObject* second = Pending("FloorTile", 20, 2);
    game_->With([&] {
        EXPECT_FALSE(H()->CanPlace);
        EXPECT_EQ(PadMaterial(second), H()->materials[1]);
    });
    EXPECT_FALSE(Place()); // a tap while refused does nothing
    game_->With([&] {
        EXPECT_EQ(H()->pendingObj.Get(), second);
        // A new game has MaxFloor 0, so there is no floor above to go to until the limit is
        // raised.
        H()->MaxFloor = 1;
        H()->BuildUpwards();
    });
    // Changing floors is a movement over several frames; the height and the overlap result count
    // only once it has ended.
    game_->Step(30);
    game_->With([&] {
        EXPECT_TRUE(H()->CanPlace);
        EXPECT_EQ(H()->PlacementOf(*second)->BuildingLevel, 1);
        EXPECT_NEAR(second->transform().Position().y, GroundY() + 2 * H()->FloorDifference, 1e-3);
        EXPECT_EQ(PadMaterial(second), H()->materials[0]);
    });
    // A wall stands on a tile, and a table beside the wall.
    game_->With([&] { H()->BuildDownwards(); });
    game_->Step(30);
    // The second tile is still pending and has to go before another structure is opened.
    game_->With([&] { H()->DeleteCurrentObject(); });
    game_->Step(2);
    // The wall, the table and the chair all go to the tile's own coordinates. The first two are
    // accepted there, so sharing a cell is not in itself an overlap.
    Pending("WallPlain", 20, 2);
    game_->With([&] { EXPECT_TRUE(H()->CanPlace); });
    EXPECT_TRUE(Place());
    game_->Step(2);
    Pending("Table", 20, 2);
    game_->With([&] { EXPECT_TRUE(H()->CanPlace); });
    EXPECT_TRUE(Place());
    game_->Step(2);
    Pending("Chair", 20, 2);
    game_->With([&] { EXPECT_FALSE(H()->CanPlace) << "a chair inside the table"; });
}

// Guards against clearing the refusal as soon as any one overlap ends: CanPlace may return only
// when the last one is gone.
TEST_F(BuildMode, LeavingOneOverlapWhileInsideAnotherStaysRefused) {
    Build("Table", 18, 0);
    Build("Table", 20, 0);
    GameObject* bed = Pending("Chair", 18, 0);
    game_->With([&] { EXPECT_FALSE(H()->CanPlace); });
    game_->With([&] {
        // Stretch the chair's overlap box over both tables, then move off the first.
        auto* box = H()->PlacementOf(*bed)->GetComponent<BoxCollider>();
        // Taking the chair's scale as 1, the box reaches from -0.5 to 2.5 around it, so at x = 18
        // it spans 17.5 to 20.5 and covers both tables.
        box->SetSize({3.0f, 0.6f, 0.4f});
        box->SetCenter({1.0f, 0.6f, 0});
    });
    game_->Step(3);
    game_->With([&] { EXPECT_FALSE(H()->CanPlace); });
    // The box now spans 18.7 to 21.7: past the table at 18 but still over the one at 20. The later
    // move of 3.5 takes it to 22.2 and clear of both.
    game_->With([&] { bed->transform().SetPosition(bed->transform().Position() + Vector3{1.2f, 0, 0}); });
    game_->Step(3);
    game_->With([&] { EXPECT_FALSE(H()->CanPlace) << "still inside the second table"; });
    game_->With([&] { bed->transform().SetPosition(bed->transform().Position() + Vector3{3.5f, 0, 0}); });
    game_->Step(3);
    game_->With([&] { EXPECT_TRUE(H()->CanPlace); });
}

TEST_F(BuildMode, GlassBuildingTriggersBlockLikeBuildingAndAreSelectable) {
    GameObject* window = Build("WallWindow", 22, -4);
    game_->With([&] {
        GameObject* pane = &window->transform().GetChild(2)->gameObject();
        EXPECT_EQ(pane->Tag(), "GlassBuilding");
        // Pending makes its own With and Step calls inside this With, so the test relies on those
        // calls nesting.
        auto* check = H()->PlacementOf(*Pending("Chair", 30, 30));
        ASSERT_NE(check, nullptr);
        // Both structures are on floor 0 here. Raising only the chair's level to 1 below makes the
        // same pane stop counting, so the floor decides and not the distance: the chair is at (30,
        // 30), far from the window.
        EXPECT_TRUE(check->SameFloorStructure(*pane->GetComponent<Collider>()));
        check->BuildingLevel = 1;
        EXPECT_FALSE(check->SameFloorStructure(*pane->GetComponent<Collider>()));
        H()->DeleteCurrentObject();
    });
}

TEST_F(BuildMode, RotationStepsOvershootAndSettle) {
    GameObject* g = Pending("WallPlain", 18, 4);
    game_->With([&] { H()->RotateObject(); });
    float maxAngle = 0;
    // The angle is sampled after every single frame, because the swing past 90 degrees is brief
    // and a longer step could miss its peak.
    for (int i = 0; i < 30; ++i) {
        game_->Step(1);
        game_->With([&] {
            Vector3 f = g->transform().Rotation() * Vector3{0, 0, 1};
            // Heading in degrees from the rotated forward vector: 0 along +z and 90 along +x. The
            // factor is 180 / pi.
            float a = std::atan2(f.x, f.z) * 57.29578f;
            maxAngle = std::max(maxAngle, a);
        });
    }
    EXPECT_GT(maxAngle, 90.5f);
    game_->With([&] {
        Vector3 f = g->transform().Rotation() * Vector3{0, 0, 1};
        EXPECT_NEAR(std::atan2(f.x, f.z) * 57.29578f, 90, 1e-2);
    });
}

TEST_F(BuildMode, FloorLimitsAndTheirButtons) {
    GameObject* g = Pending("FloorTile", 18, 6);
    game_->With([&] {
        // The text counts floors from one while MaxFloor counts from zero, so MaxFloor 0 shows
        // "1".
        EXPECT_EQ(H()->MaxFloorText->text, "1");
        auto* detector = g->transform().GetChild(1)->gameObject().GetComponent<StructureProximityDetector>();
        StructureMoveScript* panel = detector->structuremovescript.Get();
        ASSERT_NE(panel, nullptr);
        // The panel doesn't watch the limit, so its buttons are right only after this call.
        // BuildUP below needs no such call: it brings the buttons up to date itself.
        panel->CheckFloorProperties();
        EXPECT_FALSE(panel->UpButton->ActiveSelf()) << "MaxFloor 0: neither button";
        EXPECT_FALSE(panel->DownButton->ActiveSelf());
        H()->IncreaseFloorLimit();
        EXPECT_EQ(H()->MaxFloorText->text, "2");
        EXPECT_EQ(game_->device().Prefs().GetInt("MaxFloor", -1), 1);
        panel->CheckFloorProperties();
        // Up shows while there is a permitted floor above, down while there is one below. With
        // MaxFloor 1, floor 0 has only up and floor 1 has only down.
        EXPECT_TRUE(panel->UpButton->ActiveSelf());
        EXPECT_FALSE(panel->DownButton->ActiveSelf());
        panel->BuildUP();
        EXPECT_FALSE(panel->UpButton->ActiveSelf());
        EXPECT_TRUE(panel->DownButton->ActiveSelf());
        EXPECT_EQ(H()->FloorEditing, 1);
    });
    // The limit is kept across games.
    game_.reset();
    // The new game has to read the limit back from the stored preference, since the handler that
    // held it is gone.
    StartGame();
    game_->With([&] { EXPECT_EQ(H()->MaxFloorText->text, "2"); });
}

TEST_F(BuildMode, BoxesShowTheirStructuresName) {
    game_->With([&] {
        GameObject* box = game_->device().Instantiate(ItemsHandler::Instance()->ItemPrefabs[ItemsHandler::kBoxedStructure],
                                                      {0, 1, 0}, Quaternion::Identity());
        auto* script = box->GetComponent<BoxxedStructureScript>();
        script->StructureID.Set(IdOf("Bed"));
        game_->Step(2);
        EXPECT_EQ(script->StructureTitle(), "Bed");
        EXPECT_EQ(script->IconImage->sprite.texture, StructureHandler::Instance()->StructureIcon[size_t(IdOf("Bed"))].texture);
        // No step follows this change: the icon has to switch as soon as the id is set.
        script->StructureID.Set(IdOf("Stairs"));
        EXPECT_EQ(script->IconImage->sprite.texture,
                  StructureHandler::Instance()->StructureIcon[size_t(IdOf("Stairs"))].texture);
        // An id beyond the catalogue must give the general title and not read past the end of the
        // name list.
        script->StructureID.Set(999);
        EXPECT_EQ(script->StructureTitle(), "Boxed Structure");
    });
}

TEST_F(BuildMode, AnUnknownStructureIdOpensNothing) {
    game_->With([&] {
        // One id below the valid range and one far above it; neither may leave build mode switched
        // on or an object pending.
        H()->SelectObject(-1);
        H()->SelectObject(100000);
        EXPECT_FALSE(H()->isBuilding);
        EXPECT_EQ(H()->pendingObj.Get(), nullptr);
    });
}

TEST_F(BuildMode, SelectMoveToFloorAndDelete) {
    GameObject* table = Build("Table", 24, 4);
    game_->With([&] {
        SelectManager* s = SelectManager::Instance();
        GameObject* part = &table->transform().GetChild(0)->gameObject();
        // Set by hand so that it differs from the floor being edited, which is 0. Move then has to
        // take FloorEditing from the structure's own level.
        H()->PlacementOf(*table)->BuildingLevel = 2;
        s->Select(part);
        // Selection keeps the part that was hit, while Move makes the whole table pending.
        EXPECT_EQ(s->selectedObject.Get(), part);
        EXPECT_TRUE(s->Screen()->MainStructureInfo->ActiveSelf());
        s->Move();
        EXPECT_EQ(H()->pendingObj.Get(), table);
        EXPECT_EQ(H()->FloorEditing, 2);
        EXPECT_FALSE(H()->gridOn) << "the table snaps to a quarter grid";
        // On the quarter grid of 0.5, 24.6 leaves 0.1 and falls to 24.5; the full grid of 2 would
        // have given 24.
        H()->pos = {24.6f, GroundY(), 4};
        H()->HoldingDownMove = true;
    });
    game_->Step(20);
    game_->With([&] {
        H()->HoldingDownMove = false;
        EXPECT_NEAR(table->transform().Position().x, 24.5f, 1e-3);
    });
    EXPECT_TRUE(Place());
    game_->Step(2);
    game_->With([&] {
        SelectManager* s = SelectManager::Instance();
        s->Select(&table->transform().GetChild(0)->gameObject());
        // The panel's own buttons: DELETE asks, YES deletes (through the player's screen actions).
        Press(s->Screen()->MainStructureInfo.Get(), "DeleteButton");
        EXPECT_TRUE(s->Screen()->DeleteConfirmation->ActiveSelf());
        EXPECT_FALSE(s->Screen()->MainStructureInfo->ActiveSelf());
        Press(s->Screen()->DeleteConfirmation.Get(), "YesButton");
    });
    game_->Step(2);
    // Each structure carries one CheckPlacement, so these tests count them to learn how many
    // structures exist.
    game_->With([&] { EXPECT_TRUE(game_->device().FindObjectsOfType<CheckPlacement>().empty()); });
}

TEST_F(BuildMode, PlacedAndPaintedStructuresComeBackOnTheirFloorAfterReload) {
    // Raises the limit directly, without the saved preference, so the floor found after the reload
    // comes from the plot data.
    game_->With([&] { H()->MaxFloor = 1; });
    GameObject* wall = Pending("WallWindow", 16, -2);
    game_->With([&] { H()->BuildUpwards(); });
    game_->Step(30);
    EXPECT_TRUE(Place());
    game_->Step(2);
    // Kept as plain values outside the lambda, because wall dies with the first game and can't be
    // asked afterwards.
    Vector3 where;
    Quaternion turn;
    game_->With([&] {
        where = wall->transform().Position();
        turn = wall->transform().Rotation();
        wall->GetComponent<PaintableSurface>()->ApplyPaint("PaintBlue");
        // The save must come after the paint and before the reset, or the second game would load a
        // plot without them.
        game_->Plot()->SavePlotData(false);
    });
    game_.reset();
    StartGame();
    game_->With([&] {
        std::vector<CheckPlacement*> checks = game_->device().FindObjectsOfType<CheckPlacement>();
        ASSERT_EQ(checks.size(), 1u);
        // CheckPlacement sits on a child, so the structure's root is its parent.
        GameObject& root = checks[0]->transform().Parent()->gameObject();
        EXPECT_EQ(StructureHandler::CleanName(root.Name()), "WallWindow");
        EXPECT_EQ(checks[0]->BuildingLevel, 1);
        EXPECT_NEAR((root.transform().Position() - where).Magnitude(), 0, 1e-3);
        auto* surface = root.GetComponent<PaintableSurface>();
        EXPECT_EQ(surface->AppliedPaint.Value().View(), "PaintBlue");
        ASSERT_FALSE(surface->Paintedobjects.empty());
        EXPECT_EQ(surface->Paintedobjects[0]->GetMaterial()->name, "PaintBlue");
    });
}

TEST_F(BuildMode, UndoRedoGivesTheSamePlotAsDoingItOnce) {
    GameObject* a = Build("FloorTile", 18, 2);
    Build("WallPlain", 18, 2);
    game_->With([&] {
        // Steps come off in reverse order of building, and Redo puts them back in the order they
        // were first done.
        H()->Undo(); // the wall
        H()->Undo(); // the tile
    });
    game_->Step(2);
    game_->With([&] { EXPECT_TRUE(game_->device().FindObjectsOfType<CheckPlacement>().empty()); });
    game_->With([&] {
        H()->Redo();
        H()->Redo();
    });
    game_->Step(2);
    game_->With([&] {
        auto checks = game_->device().FindObjectsOfType<CheckPlacement>();
        EXPECT_EQ(checks.size(), 2u);
        (void)a;
        // Delete the tile, undo the delete, paint, undo the paint, redo it.
        GameObject* tile = nullptr;
        // The tile is looked up again by name because a points to the object that the first undo
        // removed; redo made a new one.
        for (auto* c : checks)
            if (StructureHandler::CleanName(c->transform().Parent()->gameObject().Name()) == "FloorTile")
                tile = &c->transform().Parent()->gameObject();
        ASSERT_NE(tile, nullptr);
        SelectManager::Instance()->Select(&tile->transform().GetChild(0)->gameObject());
        SelectManager::Instance()->Delete();
    });
    game_->Step(2);
    game_->With([&] {
        EXPECT_EQ(game_->device().FindObjectsOfType<CheckPlacement>().size(), 1u);
        H()->Undo();
    });
    game_->Step(2);
    std::string saved;
    game_->With([&] {
        EXPECT_EQ(game_->device().FindObjectsOfType<CheckPlacement>().size(), 2u);
        game_->Plot()->SavePlotData(false);
    });
    // Counts structures in the save file as text. The search has an opening quote but no closing
    // one, so a name followed by a clone mark is counted too.
    auto names = [&] {
        std::ifstream in(game_->SaveFile());
        std::stringstream s;
        s << in.rdbuf();
        std::string t = s.str();
        int tiles = 0, walls = 0;
        for (size_t at = 0; (at = t.find("\"FloorTile", at)) != std::string::npos; ++at) ++tiles;
        for (size_t at = 0; (at = t.find("\"WallPlain", at)) != std::string::npos; ++at) ++walls;
        return std::pair{tiles, walls};
    };
    // One of each: a step that was undone or redone without cleaning up after itself would show
    // here as a missing or a second entry.
    EXPECT_EQ(names(), (std::pair{1, 1}));
    game_.reset();
    StartGame();
    game_->With([&] { EXPECT_EQ(game_->device().FindObjectsOfType<CheckPlacement>().size(), 2u); });
}

TEST_F(BuildMode, TheHistoryKeepsTheLast32Steps) {
    for (int i = 0; i < 34; ++i) {
        // Six chairs to a row, 2 apart both ways, so no two overlap and all 34 are placed. The
        // last, i = 33, goes to (14, 2).
        Build("Chair", 8.0f + float(i % 6) * 2, -8.0f + float(i / 6) * 2);
    }
    game_->With([&] {
        EXPECT_EQ(H()->History().UndoCount(), 32u);
        // Eight more undos than the history holds, so the extra ones must do nothing. The first
        // two chairs have dropped out of the 32 steps and can't be undone, which leaves 34 - 32 =
        // 2.
        for (int i = 0; i < 40; ++i) H()->Undo();
    });
    game_->Step(2);
    game_->With([&] { EXPECT_EQ(game_->device().FindObjectsOfType<CheckPlacement>().size(), 2u); });
}

} // namespace
} // namespace bramble

namespace bramble {
namespace {

// A purchase has to reach the running BuildingHandler and the stored preference together; writing
// only the preference would leave the new floor out of reach until the next start.
TEST_F(BuildMode, TheStoresFloorPedestalRaisesTheLimitBuildModeUsesAtOnce) {
    GameObject* tile = Pending("FloorTile", 18, 6);
    game_->With([&] {
        StructureMoveScript* panel =
            tile->transform().GetChild(1)->gameObject().GetComponent<StructureProximityDetector>()->structuremovescript.Get();
        ASSERT_NE(panel, nullptr);
        panel->CheckFloorProperties();
        EXPECT_FALSE(panel->UpButton->ActiveSelf());
        StorePedestalScript* floor = nullptr;
        for (StorePedestalScript* p : game_->device().FindObjectsOfType<StorePedestalScript>())
            if (p->Action == StorePedestalScript::kFloor) floor = p;
        ASSERT_NE(floor, nullptr);
        // Exactly the price, so the purchase also shows that having just enough is enough.
        game_->Player()->Money = floor->ItemCost;
        floor->BuyItem();
        EXPECT_EQ(H()->MaxFloor, 1);
        EXPECT_EQ(H()->MaxFloorText->text, "2");
        EXPECT_EQ(game_->device().Prefs().GetInt("MaxFloor", -1), 1);
        panel->CheckFloorProperties();
        EXPECT_TRUE(panel->UpButton->ActiveSelf()) << "the bought floor is reachable without a restart";
    });
}

TEST_F(BuildMode, TheStoreNamesBoxedStructuresByTheCatalogue) {
    game_->With([&] {
        for (StorePedestalScript* p : game_->device().FindObjectsOfType<StorePedestalScript>()) {
            // Only pedestals selling a boxed structure have a StructureID that the catalogue can
            // name.
            if (p->ItemID != ItemsHandler::kBoxedStructure) continue;
            EXPECT_EQ(StorePedestalProximityDetector::OfferOf(*p).title,
                      StructureHandler::Instance()->StructureName[size_t(p->StructureID)]);
        }
    });
}

TEST(BuildScriptText, StepsAreReadAndBadLinesRefusedByLine) {
    std::string error;
    auto script = BuildScript::Parse("# a house\nfloors 1\nplace 1 20 -2 1 1  # a wall\n\nselect 20 -2\n"
                                     "paint 20 -2 PaintBlue\nwait-file /tmp/x\n",
                                     error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->steps.size(), 5u);
    EXPECT_EQ(script->steps[1].command, "place");
    EXPECT_EQ(script->steps[1].line, 3);
    EXPECT_EQ(script->steps[1].args, (std::vector<std::string>{"1", "20", "-2", "1", "1"}));
    EXPECT_EQ(script->steps[3].args[2], "PaintBlue");
    // A player's steps beside the building ones: a name, then a number.
    auto walk = BuildScript::Parse("walk-to StorePedestal3 0.8\nwalk-to KeySpawn\ninteract\npress HatsButton\nwait 1.5\n", error);
    ASSERT_TRUE(walk) << error;
    ASSERT_EQ(walk->steps.size(), 5u);
    EXPECT_EQ(walk->steps[0].args, (std::vector<std::string>{"StorePedestal3", "0.8"}));
    EXPECT_EQ(walk->steps[3].args, (std::vector<std::string>{"HatsButton"}));
    struct Bad {
        const char* text;
        const char* says;
    };
    // Covers unknown commands, wrong argument counts and bad numbers. "nan" and "1e9" are refused
    // although common number parsers accept them. The message is matched in part, and the second
    // case shows that the line number is that of the failing step.
    for (const Bad& b : {Bad{"jump 1", "line 1: unknown command"}, Bad{"floors 1\nplace 1 2", "line 2: place takes"},
                         Bad{"select x 2", "\"x\" is not a number"}, Bad{"move 1 nan", "\"nan\" is not a number"},
                         Bad{"frames 1e9", "not a number"}, Bad{"delete now", "delete takes 0"},
                         Bad{"walk-to", "walk-to takes 1 to 2"}, Bad{"walk-to StorePedestal0 near", "\"near\" is not a number"},
                         Bad{"wait soon", "\"soon\" is not a number"}, Bad{"interact now", "interact takes 0"},
                         Bad{"press", "press takes 1"}}) {
        error.clear();
        EXPECT_FALSE(BuildScript::Parse(b.text, error)) << b.text;
        EXPECT_NE(error.find(b.says), std::string::npos) << b.text << ": " << error;
    }
    EXPECT_FALSE(BuildScript::Load("/nonexistent/build.txt", error));
}

} // namespace
} // namespace bramble

namespace bramble {
namespace {

// The machines come out of boxes like any structure, work where they are placed, and the plot
// brings them back with what they hold.
TEST_F(BuildMode, MachinesAreCatalogueStructuresThatWorkAndComeBackWithThePlot) {
    // The names here are those shown to players; the builds below use the template names.
    for (const char* name : {"Crop Plot", "Paint Machine", "Storage Shelf", "Storage Crate"})
        game_->With([&] {
            const auto& names = StructureHandler::Instance()->StructureName;
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        });
    // The position matters, not just the presence: boxes refer to a structure by its id, so moving
    // this row would change what an existing box holds.
    EXPECT_EQ(game_->With([&] { return StructureHandler::Instance()->StructureName[6]; }), "Crop Plot")
        << "the store's crop plot box holds one";
    GameObject* machine = Build("PaintMachineStand", 14, 6);
    GameObject* crate = Build("StorageCrateBox", 20, 6);
    GameObject* plot = Build("CropPlot", 24, 6);
    ASSERT_TRUE(machine && crate && plot);
    game_->Step(5);
    const int fruit = 0;
    // Copied out as strings because they are compared again after the first game is gone.
    std::string goldWall, fruitPaint;
    game_->With([&] {
        goldWall = game_->Player()->Hand()->GoldWallMaterial->name;
        fruitPaint = ItemsHandler::Instance()->ItemColor[fruit]->name;
        ASSERT_NE(plot->GetComponentInChildren<PlantPotScript>(), nullptr);
        auto* hopper = machine->GetComponentInChildren<ItemStorageSlot>();
        ASSERT_TRUE(hopper && hopper->IsPaintMachine);
        ItemAttributes golden;
        golden.itemID = fruit;
        golden.isGold = true;
        // Storing into the paint machine's slot feeds the machine, while the same call on the
        // crate's slot below only adds to its stock. The steps afterwards give the machine time to
        // turn the fruit into a vial.
        hopper->StoreItemSinglePlayer(golden);
        auto* slot = crate->GetComponentInChildren<ItemStorageSlot>();
        ItemAttributes plain;
        plain.itemID = fruit;
        for (int i = 0; i < 3; ++i)
            slot->StoreItemSinglePlayer(plain);
    });
    game_->Step(10);
    game_->With([&] {
        std::vector<std::string> paints;
        for (PaintVialScript* v : game_->device().FindObjectsOfType<PaintVialScript>())
            paints.push_back(v->colormaterialname.Value().ToString());
        EXPECT_NE(std::find(paints.begin(), paints.end(), goldWall), paints.end())
            << "a golden fruit makes gold wall paint";
        EXPECT_EQ(crate->GetComponentInChildren<ItemStorageSlot>()->QuantityStored, 3);
        // The gold paint goes on a structure like any other.
        machine->GetComponent<PaintableSurface>()->ApplyPaint(goldWall);
        EXPECT_EQ(machine->GetComponent<PaintableSurface>()->Paintedobjects[0]->GetMaterial()->name, goldWall);
        game_->Plot()->SavePlotData(false);
    });
    game_.reset();
    StartGame();
    game_->Step(10);
    game_->With([&] {
        // Keyed by template name, which is enough because one of each was built; with two of a
        // kind the later one would replace the earlier.
        std::map<std::string, GameObject*> back;
        for (CheckPlacement* c : game_->device().FindObjectsOfType<CheckPlacement>())
            back[StructureHandler::CleanName(c->transform().Parent()->gameObject().Name())] =
                &c->transform().Parent()->gameObject();
        // Checked before the lookups below, since indexing a map with an absent key would insert a
        // null pointer that is then followed.
        ASSERT_TRUE(back.count("PaintMachineStand") && back.count("StorageCrateBox") && back.count("CropPlot"));
        EXPECT_EQ(back["PaintMachineStand"]->GetComponent<PaintableSurface>()->AppliedPaint.Value().View(), goldWall);
        auto* slot = back["StorageCrateBox"]->GetComponentInChildren<ItemStorageSlot>();
        EXPECT_EQ(slot->QuantityStored, 3);
        EXPECT_EQ(slot->ItemID, fruit);
        // The count alone could come back without anything to see, so the displayed object is
        // checked separately.
        EXPECT_TRUE(slot->storedobject) << "the crate shows one of what it holds again";
        EXPECT_NE(back["CropPlot"]->GetComponentInChildren<PlantPotScript>(), nullptr);
    });
}

} // namespace
} // namespace bramble
