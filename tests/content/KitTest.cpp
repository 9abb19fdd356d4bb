/*
 * Checks what the game's content looks like and how it is shaped, using a game that really runs:
 * colours and sizes, shared meshes, the player figure, role badges, the sell point, bushes and
 * text. The Kit fixture starts that game for each test and waits until it is playing. Tests then
 * reach the device through game.With and step frames by hand wherever something has to move or
 * settle. Looks and AllBounds turn an object's tree of renderers into plain values, so the tests
 * judge what is drawn and not how it was put together.
 */
#include "content/CharacterModel.h"
#include "content/ContentKit.h"
#include "content/IslandScene.h"
#include "content/ItemTemplates.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "farming/ItemsHandler.h"
#include "farming/PlantScript.h"
#include "multiplayer/RoleVisualScript.h"
#include "support/GameScenario.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>

namespace bramble {
namespace {

// gtest makes a new fixture for each test, so no test sees objects left by another. dir must stay
// declared before game: game is built from its path, and members are destroyed in reverse order,
// so the directory object outlives the game that uses it.
struct Kit : ::testing::Test {
    test::TempDir dir;
    test::GameDevice game{dir.Path()};

    void SetUp() override {
        game.Start();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can take a playing
        // game for granted.
        ASSERT_TRUE(game.UntilPlaying());
    }

    // Every mesh renderer under an object, with the mesh and the materials it draws with.
    static std::vector<std::pair<const Mesh*, std::vector<const Material*>>> Looks(GameObject& root) {
        std::vector<std::pair<const Mesh*, std::vector<const Material*>>> out;
        for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true)) {
            std::vector<const Material*> materials;
            for (auto& m : r->materials)
                materials.push_back(m.get());
            // Bare addresses are kept, not contents. Comparing two results with == therefore asks
            // whether the same mesh and material objects are used, in the same order; a duplicate
            // that merely looks alike counts as different.
            out.emplace_back(r->mesh.get(), materials);
        }
        return out;
    }

    static Bounds AllBounds(GameObject& root) {
        auto renderers = root.GetComponentsInChildren<MeshRenderer>();
        // Starts from a real box, because a default one could pull the result towards a place
        // where nothing is drawn. An object without renderers makes at(0) throw, which fails the
        // test.
        Bounds all = renderers.at(0)->WorldBounds();
        for (MeshRenderer* r : renderers) {
            // Two opposite corners are enough to make the box cover the whole of the other one.
            all.Encapsulate(r->WorldBounds().Min());
            all.Encapsulate(r->WorldBounds().Max());
        }
        return all;
    }
};

TEST_F(Kit, PaletteAndSizesComeFromTheKitFileAndAnUnknownColourShowsAsMagenta) {
    game.With([&] {
        Color grass = ContentKit::Colour(game.device(), "grass");
        // Colour channels are bytes scaled to 0..1: 0x6C is 108, so red is 108 / 255, about 0.424.
        // One byte step is about 0.004, so the tolerance of 0.0001 still catches a value that is
        // off by one.
        EXPECT_NEAR(grass.r, 0x6C / 255.0f, 1e-4);
        EXPECT_NEAR(grass.g, 0xC2 / 255.0f, 1e-4);
        EXPECT_NEAR(grass.b, 0x4A / 255.0f, 1e-4);
        // The fallback passed here is 0, so 1.8 cannot be the caller's own default coming back.
        // The last check turns this round: an unknown size must return the caller's 7.5.
        EXPECT_FLOAT_EQ(ContentKit::Number(game.device(), "character", "height", 0), 1.8f);
        EXPECT_FLOAT_EQ(ContentKit::Size(game.device(), "sellPoint", "counter", {}).x, 2.6f);
        EXPECT_EQ(ContentKit::Colour(game.device(), "noSuchColour"), Color(1, 0, 1, 1));
        EXPECT_FLOAT_EQ(ContentKit::Number(game.device(), "character", "noSuchSize", 7.5f), 7.5f);
    });
}

// Instancing draws renderers that share a mesh and a material together: every copy of a template
// must draw with the very same meshes and materials as the first.
TEST_F(Kit, EveryCopyOfATemplateSharesTheMeshesAndMaterialsOfTheFirst) {
    std::vector<std::string> templates = {"SmallPlantPot", "LargePlantPot", "WoodCrate",    "StoneWall",
                                          "GardenLamp",    "StorageShelf",  "StorageCrate", "PaintMachine",
                                          "SellPoint"};
    game.With([&] {
        ItemsHandler* items = game->GetInstance<ItemsHandler>();
        ASSERT_NE(items, nullptr);
        // Item templates are named by id from the handler's own list, so an item added there is
        // covered without touching this test.
        for (size_t id = 0; id < items->ItemNames.size(); ++id) {
            templates.push_back(WorldItemTemplate(int(id)));
            templates.push_back(CarriedModelTemplate(int(id)));
        }
    });
    for (const std::string& name : templates) {
        SCOPED_TRACE(name);
        auto [first, second] = game.With([&] {
            return std::pair{game->Instantiate(name, {40, 5, 40}, Quaternion::Identity()),
                             game->Instantiate(name, {44, 5, 40}, Quaternion::Identity())};
        });
        ASSERT_TRUE(first && second);
        auto a = Looks(*first), b = Looks(*second);
        // Two empty lists are equal, so without this check a template that draws nothing would
        // pass.
        ASSERT_FALSE(a.empty()) << "the template draws something";
        EXPECT_EQ(a, b);
    }
}

TEST_F(Kit, TheCharacterHasAFaceInFrontHairBehindHandsAndShoesAndStandsOnItsFeet) {
    PlayerHandler* player = game.Player();
    ASSERT_NE(player, nullptr);
    GameObject* model = game.With([&] { return game->CreateObject("Model"); });
    CharacterParts parts = game.With([&] { return CharacterModel::Build(*model); });
    ASSERT_TRUE(parts.head && parts.torso && parts.leftArm && parts.rightLeg && parts.rightHand);

    Bounds all = AllBounds(*model);
    // The feet must meet height 0 to within 0.001, while the highest point may lie between 1.75
    // and 1.85.
    EXPECT_NEAR(all.Min().y, 0, 1e-3) << "feet on the ground";
    EXPECT_NEAR(all.Max().y, 1.8f, 0.05f);

    auto* head = parts.head->GetComponentInChildren<MeshRenderer>();
    ASSERT_NE(head, nullptr);
    const Mesh& mesh = *head->mesh;
    // The order of the submeshes matters below: depth(1) is the hair, depth(2) the eyes and
    // depth(3) the mouth, and the materials use the same numbers. Both counts are asserted first
    // so that none of these reads goes out of range.
    ASSERT_EQ(mesh.SubMeshCount(), 4) << "skin, hair, eyes, mouth";
    ASSERT_EQ(head->materials.size(), 4u);
    // Where a submesh's triangles lie along the facing axis.
    auto depth = [&](int sub) {
        SubMesh s = mesh.GetSubMesh(sub);
        float lo = 1e9f, hi = -1e9f;
        // A submesh is a slice of the mesh's shared index list, and each index picks a vertex.
        // Vertices used by several triangles are visited more than once, which does not change a
        // minimum or maximum.
        for (uint32_t i = s.indexStart; i < s.indexStart + s.indexCount; ++i) {
            lo = std::min(lo, mesh.positions[mesh.indices[i]].z);
            hi = std::max(hi, mesh.positions[mesh.indices[i]].z);
        }
        return std::pair{lo, hi};
    };
    float headFront = mesh.GetBounds().Max().z;
    // first is the rearmost point, so the whole of the eyes and mouth has to lie near the front:
    // with headFront at 0.2, beyond 0.18. The hair is only asked for one point behind -0.18, as it
    // may also cover the top and sides.
    EXPECT_GT(depth(2).first, headFront * 0.9f) << "the eyes are on the front";
    EXPECT_GT(depth(3).first, headFront * 0.9f) << "the mouth is on the front";
    EXPECT_LT(depth(1).first, -headFront * 0.9f) << "the hair covers the back";
    EXPECT_NE(head->materials[2], head->materials[0]) << "the eyes stand out from the skin";

    // Shoes reach forward and hands end the arms below the sleeves.
    auto* leg = parts.rightLeg->GetComponentInChildren<MeshRenderer>();
    ASSERT_EQ(leg->mesh->SubMeshCount(), 2) << "trousers and shoes";
    SubMesh shoe = leg->mesh->GetSubMesh(1);
    float toe = -1e9f;
    for (uint32_t i = shoe.indexStart; i < shoe.indexStart + shoe.indexCount; ++i)
        toe = std::max(toe, leg->mesh->positions[leg->mesh->indices[i]].z);
    // The shoe must reach as far forward as the whole leg mesh does, so the trousers cannot stick
    // out past it.
    EXPECT_GT(toe, leg->mesh->GetBounds().Max().z - 1e-4f);
    // -Min().z is how far the leg reaches back from z 0. If that is 0.10, the toe must pass 0.15;
    // a foot of equal length both ways would reach only 0.10 and fail.
    EXPECT_GT(toe, -leg->mesh->GetBounds().Min().z + 0.05f) << "front and back of the feet differ";
    auto* arm = parts.leftArm->GetComponentInChildren<MeshRenderer>();
    EXPECT_GT(arm->mesh->GetBounds().Size().x, ContentKit::Number(game.device(), "character", "arm", 0.15f))
        << "the hand is wider than the arm";

    // A second character draws with the same meshes.
    GameObject* other = game.With([&] { return game->CreateObject("Other"); });
    game.With([&] { CharacterModel::Build(*other); });
    EXPECT_EQ(Looks(*model), Looks(*other));
}

TEST_F(Kit, HostAndVisitorWearDifferentShirtsAndDifferentBadges) {
    GameObject* host = game.With([&] { return game->Instantiate("NetworkPlayer", {30, 1, 30}, Quaternion::Identity()); });
    GameObject* visitor = game.With([&] { return game->Instantiate("NetworkPlayer", {34, 1, 30}, Quaternion::Identity()); });
    ASSERT_TRUE(host && visitor);
    auto* hostRole = host->GetComponent<RoleVisualScript>();
    auto* visitorRole = visitor->GetComponent<RoleVisualScript>();
    ASSERT_TRUE(hostRole && visitorRole);
    // The roles are set by direct calls, 0 for the host and 1 for the visitor, so one device is
    // enough to compare both looks.
    game.With([&] {
        hostRole->SetVisitorMaterial(RoleVisualScript::kNoRole, 0);
        visitorRole->SetVisitorMaterial(RoleVisualScript::kNoRole, 1);
    });
    auto shown = [](GameObject& player) {
        std::vector<GameObject*> out;
        for (MeshRenderer* r : player.GetComponentsInChildren<MeshRenderer>())
            if (r->gameObject().Name().find("Badge") != std::string::npos) out.push_back(&r->gameObject());
        return out;
    };
    auto hostBadges = shown(*host), visitorBadges = shown(*visitor);
    // No badge would leave a role unmarked and two would show both roles at once. The reads of
    // element 0 below also rely on there being one.
    ASSERT_EQ(hostBadges.size(), 1u);
    ASSERT_EQ(visitorBadges.size(), 1u);
    EXPECT_NE(hostBadges[0]->Name(), visitorBadges[0]->Name());
    EXPECT_NE(hostBadges[0]->GetComponent<MeshRenderer>()->mesh, visitorBadges[0]->GetComponent<MeshRenderer>()->mesh)
        << "a badge of another shape, not only another colour";
    const Material* hostShirt = hostRole->playerrenderer->GetMaterial().get();
    const Material* visitorShirt = visitorRole->playerrenderer->GetMaterial().get();
    ASSERT_TRUE(hostShirt && visitorShirt);
    // Compares the colours themselves, since two separate material objects could still look the
    // same.
    EXPECT_NE(hostShirt->color, visitorShirt->color);
}

TEST_F(Kit, ThePlayerCannotWalkThroughTheSellPointsCounter) {
    PlayerHandler* player = game.Player();
    auto* body = player->GetComponent<CharacterController>();
    GameObject* stall = game.With([&] { return game->Find("SellPoint"); });
    ASSERT_TRUE(body && stall);
    GameObject* counter = nullptr;
    for (Transform* child : stall->transform().Children())
        if (child->gameObject().Name() == "Counter") counter = &child->gameObject();
    ASSERT_NE(counter, nullptr);
    auto* solid = counter->GetComponent<BoxCollider>();
    ASSERT_NE(solid, nullptr);
    EXPECT_FALSE(solid->IsTrigger());
    Bounds counterBox = counter->GetComponent<MeshRenderer>()->WorldBounds();
    const Vector3 start = IslandPlaces::kSellPoint + Vector3{0, 0.1f, 0};
    game.With([&] { player->transform().SetPosition(start); });
    game.Step(2);
    // Walk straight at the counter for two seconds.
    for (int i = 0; i < 120; ++i) {
        // 120 moves of 0.08 add up to 9.6 units along z, so the player keeps pushing long after
        // reaching the counter. The small downward part presses the body to the ground on every
        // move.
        game.With([&] { body->Move({0, -0.05f, 0.08f}); });
        game.Step(1);
    }
    float reached = game.With([&] { return player->transform().Position().z; });
    // Without this lower bound, a player that never moved would pass the next check.
    EXPECT_GT(reached, start.z + 0.3f) << "the player walked up to it";
    // The position is the middle of the body, so the radius is added to get its front edge, which
    // may pass the counter's near face by less than 0.05.
    EXPECT_LT(reached + body->radius, counterBox.Min().z + 0.05f) << "and stopped at its front";
}

TEST_F(Kit, WildBushesAreLowerAndRounderThanTreesAndShowTheirFruit) {
    std::vector<GameObject*> bushes, trees;
    game.With([&] {
        // Trees are found through their meshes: a renderer whose parent is named Tree stands for
        // that parent. Several meshes can share one tree, so the search in the list keeps each
        // tree in it once.
        for (MeshRenderer* r : game->FindObjectsOfType<MeshRenderer>())
            if (GameObject* tree = &r->gameObject(); tree->transform().Parent() &&
                                                     tree->transform().Parent()->gameObject().Name() == "Tree")
                if (std::find(trees.begin(), trees.end(), &tree->transform().Parent()->gameObject()) == trees.end())
                    trees.push_back(&tree->transform().Parent()->gameObject());
        for (const char* name : {"SunappleBush", "BlueberryBush", "FizzlimeBush", "RubyberryBush"})
            if (GameObject* g = game->Find(name)) bushes.push_back(g);
    });
    // A bush that was not found is left out of the list above, and this count is what reports it.
    ASSERT_EQ(bushes.size(), 4u);
    ASSERT_FALSE(trees.empty());
    float lowestTree = 1e9f;
    for (GameObject* t : trees)
        lowestTree = std::min(lowestTree, AllBounds(*t).Size().y);
    for (GameObject* bush : bushes) {
        SCOPED_TRACE(bush->Name());
        Bounds b = AllBounds(*bush);
        // Measured against the lowest tree, so it holds for the others too: if that tree is 5
        // high, a bush must stay under 3.
        EXPECT_LT(b.Size().y, lowestTree * 0.6f) << "lower than any tree";
        EXPECT_GT(b.Size().x, b.Size().y) << "wider than tall";
        int dots = 0;
        for (MeshRenderer* r : bush->GetComponentsInChildren<MeshRenderer>())
            if (r->gameObject().Name() == "FruitDot") {
                ++dots;
                // The expected material comes from the fruit that the bush's own PlantScript
                // spawns, so changing the fruit without changing the dots fails here.
                EXPECT_EQ(r->GetMaterial(), game.With([&] {
                    return ItemLook(game.device(), bush->GetComponentInChildren<PlantScript>()->FruitToSpawn);
                })) << "in the colour of its fruit";
            }
        EXPECT_GE(dots, 5);
    }
}

// Text is read on a phone: nothing smaller than 28 px at the 1920x1080 reference canvas.
TEST_F(Kit, EveryTextOnTheGameScreenItsPanelsAndTheMenuIsAtLeast28Px) {
    // An empty list is a failure of its own, because the loop would otherwise pass without having
    // looked at a single text.
    auto check = [](const std::vector<Text*>& texts, const std::string& where) {
        EXPECT_FALSE(texts.empty()) << where;
        for (Text* t : texts)
            EXPECT_GE(t->fontSize, 28) << where << ": " << t->gameObject().Name() << " \"" << t->text << "\"";
    };
    check(game.With([&] { return game->FindObjectsOfType<Text>(true); }), "the game screen");
    for (const char* panel : {"ItemPanel", "ItemSlotPanel", "PlantPotPanel", "LeverPanel", "ZonesPanel",
                              "GarageDoorPanel", "CratePanel", "KeyDoorPanel", "AltarPanel", "SellPanel",
                              "ChatMessage"}) {
        GameObject* g = game.With([&] { return game->Instantiate(panel, {0, 0, 0}, Quaternion::Identity()); });
        ASSERT_NE(g, nullptr) << panel;
        check(g->GetComponentsInChildren<Text>(true), panel);
    }
    // The menu comes last because it loads another scene, and the checks above need the game
    // screen.
    game.With([&] { ASSERT_TRUE(game->LoadSceneNow("MainMenu")); });
    game.Step(2);
    check(game.With([&] { return game->FindObjectsOfType<Text>(true); }), "the menu");
}

} // namespace
} // namespace bramble
