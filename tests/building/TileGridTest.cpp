/*
 * Drives the tile workshop scene with scripted mouse and key frames and checks what lands in the
 * grid, what is shown under the pointer and what can be removed again. The fixture builds a device
 * with the modules it needs, loads the scene and keeps the grid tool; tests then choose a mode
 * with a number key, aim with Hover and act with Click. Results are read from two sides, the
 * objects in the scene and the state of the grid cells, because a placement or a delete has to
 * change both together. Each helper runs whole frames, so its effects can be read as soon as it
 * returns.
 */
#include "building/TileGridManager.h"
#include "content/Content.h"
#include "engine/core/Device.h"
#include "engine/input/InputModule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/tween/TweenModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiModule.h"
#include "flow/MainMenuScript.h"
#include "flow/TileWorkshopScript.h"
#include "support/TestDevice.h"
#include <cmath>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using Cell = std::array<int, 2>;

// The workshop scene as the game builds it, driven by scripted mouse and keys.
class TileWorkshop : public ::testing::Test {
protected:
    // The initialisers follow the order of the member declarations: the directory must exist
    // before the device options use its path, and the device before the scope that refers to it.
    TileWorkshop() : device(test::QuietOptions(dir.Path(), "workshop")), scope(device) {
        device.AddModule<PhysicsWorld>();
        device.AddModule<RenderModule>(device);
        input = &device.AddModule<InputModule>();
        device.AddModule<UiModule>();
        device.AddModule<TweenModule>();
        // Content is registered before the scene is loaded, so that it is already there when the
        // scene is built.
        RegisterContent(device);
        device.LoadSceneNow(kTileWorkshopScene);
        Frame({});
        tool = device.FindObjectOfType<TileGridManager>();
    }

    // One frame with the mouse held over a world point (or a screen point) and keys held.
    void Frame(InputFrame f) {
        // One queued input frame goes with one step of a sixtieth of a second. The frame is taken
        // by value, so a caller can send the same one again.
        input->QueueFrame(std::move(f));
        device.Step(1.0f / 60.0f);
    }
    Vector2 ScreenOf(Vector3 world) {
        Vector3 s = Camera::Main(device)->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Moves the pointer over the floor of a cell (a little off its centre, towards `nudge`).
    void Hover(Cell c, Vector3 nudge = {}) {
        // The nudge moves the aim within the cell, which lets a test point past a piece that
        // already stands there.
        Vector2 at = ScreenOf(tool->CellCentre(c) + nudge);
        InputFrame f;
        f.mousePosition = at;
        Frame(f);
        Frame(f);
    }
    // A press followed by released frames, so that the next Click counts as a new press. It sets
    // no mouse position, so the caller has to aim beforehand.
    void Click() {
        InputFrame down;
        down.mouseButtons = 1;
        Frame(down);
        Frame({});
        Frame({});
    }
    // The empty frame releases the key; without it, two calls with the same key would look like
    // one long hold.
    void Key(KeyCode k) {
        InputFrame f;
        f.keysHeld = {k};
        Frame(f);
        Frame({});
    }
    // Collects the objects that carry a T, leaving out the preview, which is built from the same
    // kind of piece, and objects already marked for destruction, which a search may still find.
    template <class T> std::vector<GameObject*> PlacedWith() {
        std::vector<GameObject*> out;
        for (T* c : device.FindObjectsOfType<T>()) {
            GameObject& g = c->gameObject();
            if (g.Name() != "Preview" && !g.IsBeingDestroyed()) out.push_back(&g);
        }
        return out;
    }
    // Roofs are recognised by template name among the tool's direct children, so a placed roof
    // must be parented to the tool to be counted.
    std::vector<GameObject*> Roofs() {
        std::vector<GameObject*> out;
        for (Transform* t : tool->transform().Children())
            if (t->gameObject().TemplateName() == "WorkshopRoofTile" && t->gameObject().Name() != "Preview" &&
                !t->gameObject().IsBeingDestroyed())
                out.push_back(&t->gameObject());
        return out;
    }
    GameObject* Highlight() { return tool->highlightTile.Get(); }
    // Passing true includes inactive objects, so the look can be read even while the highlight is
    // hidden. Null means that it has no renderer.
    std::shared_ptr<Material> HighlightLook() {
        auto* r = Highlight()->GetComponentInChildren<MeshRenderer>(true);
        return r ? r->GetMaterial() : nullptr;
    }

    // The order of these members matters: destruction runs backwards, so the scope ends before the
    // device and the device before its directory. The two pointers below own nothing.
    test::TempDir dir;
    Device device;
    Device::Scope scope;
    InputModule* input = nullptr;
    TileGridManager* tool = nullptr;
};

TEST_F(TileWorkshop, SceneLaysOneFloorTilePerCellAndAHiddenHighlight) {
    ASSERT_TRUE(tool);
    ASSERT_EQ(tool->grid.size(), size_t(tool->GridWidth));
    int floors = 0;
    // Each comparison adds 0 or 1. The highlight is excluded by name so that it cannot be counted
    // as a floor tile.
    for (Transform* t : tool->transform().Children())
        floors += t->gameObject().TemplateName() == "WorkshopFloorTile" && t->gameObject().Name() != "Highlight";
    EXPECT_EQ(floors, tool->GridWidth * tool->GridHeight);
    // Two different indices are used on purpose: swapped axes would give {5, 3} and fail.
    EXPECT_EQ(tool->grid[3][5].GridPosition, (Cell{3, 5}));
    ASSERT_TRUE(Highlight());
    EXPECT_FALSE(Highlight()->ActiveSelf()) << "no pointer over the grid yet";
    EXPECT_TRUE(Highlight()->GetComponentsInChildren<Collider>(true).empty()) << "a ray would hit the highlight";
}

TEST_F(TileWorkshop, PointsPickTheNearestCellWithHalvesToTheEvenOne) {
    struct Case {
        float cellsX, cellsZ;
        std::optional<Cell> want;
    };
    const Case cases[] = {{2.5f, 0, Cell{2, 0}}, {3.5f, 0, Cell{4, 0}}, {0.49f, 6.51f, Cell{0, 7}},
                          {-0.4f, 1, Cell{0, 1}}, {-0.6f, 1, std::nullopt}, {7.4f, 7.4f, Cell{7, 7}},
                          {7.6f, 2, std::nullopt}};
    for (const Case& c : cases) {
        // The height of 0.3 must not affect the result; x and z alone choose the cell.
        Vector3 p = tool->GridOrigin + Vector3{c.cellsX * tool->TileSize, 0.3f, c.cellsZ * tool->TileSize};
        EXPECT_EQ(tool->CellAt(p), c.want) << c.cellsX << ", " << c.cellsZ;
    }
}

TEST_F(TileWorkshop, WallsGoOnTheEdgeRTurnsToAndASecondWallThereIsRefused) {
    Hover({3, 3});
    GameObject* preview = tool->previewObject.Get();
    ASSERT_TRUE(preview) << "wall mode shows its preview under the pointer";
    Vector3 centre = tool->CellCentre({3, 3});
    // A wall belongs on the cell's edge, half a tile from its centre, and north is towards +z.
    EXPECT_LT(Vector3::Distance(preview->transform().Position(), centre + Vector3{0, 0, tool->TileSize * 0.5f}), 1e-3f)
        << "north edge first";
    EXPECT_TRUE(Highlight()->ActiveSelf());
    EXPECT_EQ(HighlightLook(), tool->HighlightMaterial);

    Click();
    auto walls = PlacedWith<WallTile>();
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_LT(Vector3::Distance(walls[0]->transform().Position(), centre + Vector3{0, 0, tool->TileSize * 0.5f}), 1e-3f);
    EXPECT_TRUE(tool->grid[3][3].HasWall(WallDirection::North));

    // The same edge again: refused, shown in the refusing colour, nothing added.
    Hover({3, 3}, {0.2f, 0, -0.2f});
    EXPECT_FALSE(tool->HighlightShowsAllowed());
    EXPECT_EQ(HighlightLook(), tool->InvalidHighlightMaterial);
    Click();
    EXPECT_EQ(PlacedWith<WallTile>().size(), 1u);

    // R turns to the east edge, then south: both free, each placed with its own turn.
    Key(KeyCode::R);
    // R steps clockwise from north to east and then south; the same pointer cell is used
    // throughout, so what changes is the edge.
    EXPECT_EQ(tool->currentWallDirection, WallDirection::East);
    Hover({3, 3}, {-0.2f, 0, -0.2f});
    EXPECT_TRUE(tool->HighlightShowsAllowed());
    Click();
    Key(KeyCode::R);
    Hover({3, 3}, {-0.2f, 0, 0.2f});
    EXPECT_TRUE(tool->HighlightShowsAllowed()) << "the opposite edge is still free";
    Click();
    walls = PlacedWith<WallTile>();
    ASSERT_EQ(walls.size(), 3u);
    EXPECT_TRUE(tool->grid[3][3].HasWall(WallDirection::East));
    EXPECT_TRUE(tool->grid[3][3].HasWall(WallDirection::South));
    // West was never placed, so this shows that the edges are recorded separately.
    EXPECT_FALSE(tool->grid[3][3].HasWall(WallDirection::West));
    bool sawEast = false;
    for (GameObject* w : walls)
        if (Vector3::Distance(w->transform().Position(), centre + Vector3{tool->TileSize * 0.5f, 0, 0}) < 1e-3f) {
            sawEast = true;
            Vector3 along = w->transform().Rotation() * Vector3{1, 0, 0};
            // The absolute value accepts a wall turned either way round, since both run along z.
            EXPECT_NEAR(std::fabs(along.z), 1.0f, 1e-3f) << "an east wall runs along z";
        }
    EXPECT_TRUE(sawEast);
    // Four turns come back to north.
    Key(KeyCode::R);
    Key(KeyCode::R);
    EXPECT_EQ(tool->currentWallDirection, WallDirection::North);
}

TEST_F(TileWorkshop, RoofsAndMachinesTakeACellOnceAndTheMachineKeepsItsTurn) {
    Key(KeyCode::Alpha2);
    EXPECT_EQ(tool->currentPlacementType, TileGridManager::kRoof);
    Hover({1, 6});
    ASSERT_TRUE(tool->previewObject.Get());
    Click();
    // Still cell {1, 6}, only off its centre, so this click asks for a second roof in a taken
    // cell.
    Hover({1, 6}, {0.3f, 0, 0.3f});
    Click();
    EXPECT_EQ(Roofs().size(), 1u) << "one roof per cell";
    EXPECT_TRUE(tool->grid[1][6].HasRoofTile);

    Key(KeyCode::Alpha3);
    Hover({5, 2});
    GameObject* preview = tool->previewObject.Get();
    ASSERT_TRUE(preview);
    Key(KeyCode::R);
    Hover({5, 2});
    // The preview is fetched again, so the check does not depend on the object surviving the turn.
    Vector3 facing = tool->previewObject.Get()->transform().Rotation() * Vector3::Forward();
    EXPECT_NEAR(facing.x, 1.0f, 1e-3f) << "R turned the machine a quarter about up";
    Click();
    auto machines = PlacedWith<Machine>();
    ASSERT_EQ(machines.size(), 1u);
    EXPECT_LT(Vector3::Distance(machines[0]->transform().Position(), tool->CellCentre({5, 2})), 1e-3f);
    // The placed machine must face the way its preview did: a quarter turn takes forward from +z
    // to +x.
    EXPECT_NEAR((machines[0]->transform().Rotation() * Vector3::Forward()).x, 1.0f, 1e-3f);
    // The cell refers to the Machine component of the very object that was placed, not just to a
    // taken flag.
    EXPECT_EQ(tool->grid[5][2].Machine.Get(), machines[0]->GetComponent<Machine>());
    Hover({5, 2}, {0.3f, 0, 0});
    EXPECT_FALSE(tool->HighlightShowsAllowed());
    Click();
    EXPECT_EQ(PlacedWith<Machine>().size(), 1u);
}

TEST_F(TileWorkshop, ThePreviewIsSeeThroughAndNeverInTheWay) {
    for (KeyCode mode : {KeyCode::Alpha1, KeyCode::Alpha2, KeyCode::Alpha3}) {
        Key(mode);
        Hover({4, 4});
        GameObject* preview = tool->previewObject.Get();
        ASSERT_TRUE(preview) << int(mode);
        auto renderers = preview->GetComponentsInChildren<MeshRenderer>(true);
        ASSERT_FALSE(renderers.empty());
        for (MeshRenderer* r : renderers) {
            ASSERT_FALSE(r->materials.empty());
            // A renderer can carry several materials, so each is checked; one left solid would
            // spoil the effect.
            for (auto& m : r->materials) {
                ASSERT_TRUE(m);
                EXPECT_FLOAT_EQ(m->color.a, 0.5f);
                EXPECT_TRUE(m->transparent);
                EXPECT_FALSE(m->depthWrite);
                EXPECT_EQ(m->renderQueue, 3000);
            }
        }
        // The preview sits under the pointer, so a collider on it would catch the ray meant for
        // the grid.
        EXPECT_TRUE(preview->GetComponentsInChildren<Collider>(true).empty());
    }
    // The templates' own look is untouched: placed pieces are solid.
    Click();
    auto machines = PlacedWith<Machine>();
    ASSERT_EQ(machines.size(), 1u);
    for (MeshRenderer* r : machines[0]->GetComponentsInChildren<MeshRenderer>(true))
        if (r->GetMaterial()) EXPECT_FALSE(r->GetMaterial()->transparent);

    Key(KeyCode::Alpha4);
    Hover({4, 4});
    EXPECT_FALSE(tool->previewObject.Get()) << "deleting shows no preview";
    // Off the grid: no preview and no highlight.
    Key(KeyCode::Alpha1);
    InputFrame away;
    // Eight units towards -x from the corner cell lies beyond the grid's edge.
    away.mousePosition = ScreenOf(tool->CellCentre({0, 0}) + Vector3{-8, 0, 0});
    Frame(away);
    Frame(away);
    EXPECT_FALSE(tool->previewObject.Get());
    EXPECT_FALSE(Highlight()->ActiveSelf());
}

TEST_F(TileWorkshop, DeleteRemovesWhatWasPlacedAndFreesItsPlaceButLeavesTheFloor) {
    Hover({2, 2});
    Click(); // a north wall
    Key(KeyCode::Alpha2);
    Hover({6, 6});
    Click(); // a roof
    ASSERT_EQ(PlacedWith<WallTile>().size(), 1u);
    ASSERT_EQ(Roofs().size(), 1u);
    // Counted with the roof still in place, so the later count may be lower but never higher.
    size_t floorCount = tool->transform().Children().size();

    Key(KeyCode::Alpha4);
    // Aim at the wall's face, half way up.
    GameObject* wall = PlacedWith<WallTile>()[0];
    InputFrame aim;
    // Deleting acts on the piece the pointer hits, so the aim is at the wall itself and not at the
    // floor of its cell.
    aim.mousePosition = ScreenOf(wall->transform().Position() + Vector3{0, 1.0f, -0.13f});
    Frame(aim);
    Click();
    EXPECT_TRUE(PlacedWith<WallTile>().empty());
    // The roof lies at wall height: aim at its top.
    aim.mousePosition = ScreenOf(Roofs()[0]->transform().Position() + Vector3{0.2f, 2.33f, 0});
    Frame(aim);
    Click();
    EXPECT_TRUE(Roofs().empty());
    EXPECT_FALSE(tool->grid[6][6].HasRoofTile) << "a deleted roof leaves its cell free";

    // The floor stays under a delete click on bare floor.
    size_t before = tool->transform().Children().size();
    Hover({0, 0});
    Click();
    EXPECT_EQ(tool->transform().Children().size(), before);
    EXPECT_LE(before, floorCount);

    // The same wall and roof go back where they were.
    Key(KeyCode::Alpha1);
    Hover({2, 2});
    // An allowed highlight shows that deleting the wall also freed its edge in the grid, which the
    // object search above cannot tell.
    EXPECT_TRUE(tool->HighlightShowsAllowed());
    Click();
    EXPECT_EQ(PlacedWith<WallTile>().size(), 1u);
    Key(KeyCode::Alpha2);
    Hover({6, 6});
    Click();
    EXPECT_EQ(Roofs().size(), 1u);
}

TEST_F(TileWorkshop, EscapeLeadsBackToTheMenuWhoseModesPanelLeadsHere) {
    Key(KeyCode::Escape);
    Frame({});
    ASSERT_EQ(device.ActiveScene(), "MainMenu");
    // Inactive objects are included in this search and in the button search below, so being found
    // does not prove that something is visible; the button's visibility is checked on its own.
    auto* menu = device.FindObjectOfType<MainMenuScript>(true);
    ASSERT_TRUE(menu);
    menu->ClickPlay();
    Button* way = nullptr;
    for (Button* b : device.FindObjectsOfType<Button>(true))
        if (b->gameObject().Name() == "TileWorkshopButton") way = b;
    ASSERT_TRUE(way);
    EXPECT_TRUE(way->gameObject().ActiveInHierarchy()) << "on the game modes panel";
    // Invokes the handler directly, so the test does not depend on where the button is drawn.
    way->onClick.Invoke();
    Frame({});
    Frame({});
    EXPECT_EQ(device.ActiveScene(), kTileWorkshopScene);
    // The tool is looked up afresh, because the fixture's pointer belongs to the scene that was
    // left.
    EXPECT_TRUE(device.FindObjectOfType<TileGridManager>());
}

} // namespace
} // namespace bramble
