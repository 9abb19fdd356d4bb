/*
 * Checks the item catalogue in three settings: the JSON in the source tree, small made-up
 * documents with one fault each, and the tables a running scene holds. The made-up documents start
 * out sound, go through an edit and reach the parser as text. Two outcomes are kept apart: a bad
 * row stays in its place under the name "Unknown", while a fault in the structure refuses the
 * whole file. Item ids double as indices into the tables, so order and count matter as much as
 * content.
 */
#include "farming/ItemCatalogue.h"
#include "engine/core/Log.h"
#include "farming/ItemsHandler.h"
#include "support/GameScenario.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace bramble {
namespace {

// The path is built from a compile-time macro, so the test reads the real content file and not a
// copy made for it.
std::filesystem::path ItemData() {
    return std::filesystem::path(BRAMBLE_SOURCE_DIR) / "content" / "items.json";
}

TEST(ItemCatalogue, TheShippedDataHasEverySpecialItemInItsPlace) {
    Log log;
    auto c = ItemCatalogue::Load(ItemData(), log);
    ASSERT_TRUE(c.has_value());
    // Asserted, not just expected, because the lines below index the items directly and a short
    // table must end the test before they run.
    ASSERT_GE(c->items.size(), 37u);
    ASSERT_GE(c->rarities.size(), 8u);
    // Each constant is used as an index, so a row inserted or moved in the data would put another
    // item under it. Shape and rarity show that the right row is there.
    EXPECT_EQ(c->items[ItemsHandler::kBoxedStructure].shape, "box");
    EXPECT_EQ(c->items[ItemsHandler::kPaintVial].shape, "vial");
    EXPECT_EQ(c->items[ItemsHandler::kSeedPacket].shape, "packet");
    EXPECT_EQ(c->items[ItemsHandler::kKey].shape, "key");
    EXPECT_EQ(c->items[ItemsHandler::kLaserFruit].rarity, ItemsHandler::kEatableRarity);
    EXPECT_EQ(c->items[ItemsHandler::kSpeedFruit].rarity, ItemsHandler::kEatableRarity);
    EXPECT_EQ(c->items[ItemsHandler::kFloodRelic].rarity, ItemsHandler::kUsableRarity);
    EXPECT_EQ(c->items[ItemsHandler::kValueRelic].rarity, ItemsHandler::kUsableRarity);
    EXPECT_GT(c->items[ItemsHandler::kFirstFruit].growthMinutes, 0);
    for (const auto& e : c->items)
        EXPECT_NE(e.name, "Unknown") << "no row of the shipped data is refused";
    // Boostable fruit are real fruit: sellable and growable.
    int fruit = 0;
    // A row counts only when both numbers are above zero; one with a price but no growth time does
    // not. The lower bound of 22 leaves room for new fruit.
    for (const auto& e : c->items)
        if (e.value > 0 && e.growthMinutes > 0) ++fruit;
    EXPECT_GE(fruit, 22);
}

std::string Data(const std::function<void(nlohmann::json&)>& edit) {
    // A null json value becomes an object on the first keyed access, and its members become arrays
    // on the first push_back, so no skeleton is needed.
    nlohmann::json j;
    for (int r = 0; r < 8; ++r)
        j["rarities"].push_back(
            {{"name", "R" + std::to_string(r)}, {"main", {1, 1, 1, 1}}, {"secondary", {0, 0, 0, 1}}});
    // Row i carries id i. Rarity i % 8 stays inside the table of 8, for example 4 for row 36.
    for (int i = 0; i < 37; ++i)
        j["items"].push_back({{"id", i},
                              {"name", "Item" + std::to_string(i)},
                              {"rarity", i % 8},
                              {"value", i},
                              {"growthMinutes", 1},
                              {"paint", nullptr}});
    // The edit works on the parsed tree, so a case can damage one field and leave the rest valid.
    edit(j);
    return j.dump();
}

TEST(ItemCatalogue, BadRowsBecomeInertAndBadFilesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> edit;
        // True when Parse must return nothing; inertRow then has no rows to be compared with.
        bool fileRefused;
        int inertRow; // -1: none
    };
    // Each row fault sits in a row of its own. Rarity 8 is the first index past a table of 0 to 7,
    // erase(36) leaves 36 items and erase(7) leaves 7 rarities, each one too few.
    const Case cases[] = {
        {"sound data", [](nlohmann::json&) {}, false, -1},
        {"rarity past the table", [](nlohmann::json& j) { j["items"][5]["rarity"] = 8; }, false, 5},
        {"negative rarity", [](nlohmann::json& j) { j["items"][6]["rarity"] = -1; }, false, 6},
        {"name too long", [](nlohmann::json& j) { j["items"][7]["name"] = std::string(200, 'x'); }, false, 7},
        {"paint name too long", [](nlohmann::json& j) { j["items"][8]["paint"] = std::string(126, 'p'); },
         false, 8},
        {"colour out of range",
         [](nlohmann::json& j) {
             j["items"][9]["look"] = {{"color", {2, 0, 0, 1}}};
         },
         false, 9},
        {"value as text", [](nlohmann::json& j) { j["items"][10]["value"] = "ten"; }, false, 10},
        {"ids out of order", [](nlohmann::json& j) { std::swap(j["items"][3], j["items"][4]); }, true, -1},
        {"too few items", [](nlohmann::json& j) { j["items"].erase(36); }, true, -1},
        {"too few rarities", [](nlohmann::json& j) { j["rarities"].erase(7); }, true, -1},
        {"no items array", [](nlohmann::json& j) { j.erase("items"); }, true, -1},
    };
    for (const Case& c : cases) {
        Log log;
        // Refusals are expected here, so they are not echoed; Contains can still find them in the
        // log.
        log.SetEcho(false);
        auto catalogue = ItemCatalogue::Parse(Data(c.edit), log);
        EXPECT_EQ(!catalogue.has_value(), c.fileRefused) << c.what;
        if (!catalogue) {
            EXPECT_TRUE(log.Contains("[ITEMS]")) << c.what;
            continue;
        }
        // Checks both directions: the damaged row must read "Unknown" and its 36 neighbours must
        // not. With inertRow at -1 no index matches, so every row has to keep its name.
        for (size_t i = 0; i < catalogue->items.size(); ++i)
            EXPECT_EQ(catalogue->items[i].name == "Unknown", int(i) == c.inertRow) << c.what << " row " << i;
        // The word must appear exactly when a row was made inert, which also shows that sound data
        // logs no refusal.
        EXPECT_EQ(log.Contains("refused"), c.inertRow >= 0) << c.what;
    }
    Log log;
    log.SetEcho(false);
    EXPECT_FALSE(ItemCatalogue::Parse("{not json", log));
    EXPECT_FALSE(ItemCatalogue::Parse(std::string(ItemCatalogue::kMaxFileBytes + 1, ' '), log));
}

TEST(ItemCatalogue, TheSceneCatalogueHasTheTablesAndRefusesStrangers) {
    test::TempDir dir;
    test::GameDevice game(dir.Path());
    game.Start();
    game.With([&] {
        ItemsHandler* items = ItemsHandler::Instance();
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(items->ItemNames.size(), 37u);
        EXPECT_EQ(items->SeedPackMaterial.size(), 37u);
        EXPECT_EQ(items->ItemIcon.size(), 37u);
        EXPECT_TRUE(items->ItemIcon[0].texture);
        EXPECT_TRUE(items->ItemColor[0]) << "Sunapple makes red paint";
        EXPECT_EQ(items->ItemColor[0]->name, "PaintRed");
        // The tables keep a place for every id, so an item without paint has an empty reference
        // there instead of shifting the later entries.
        EXPECT_FALSE(items->ItemColor[ItemsHandler::kSeedPacket]);
        EXPECT_TRUE(game->HasTemplate(items->ItemPrefabs[36].name));
        EXPECT_TRUE(game->HasTemplate(items->ItemModels[36].name));
        EXPECT_GE(items->RarityNames.size(), 8u);
        // -1 and 37 lie just outside the valid range and 36 just inside it. The text passed last
        // names the source of the request and turns up in the log line.
        for (int id : {-1, 37, 10000})
            EXPECT_FALSE(ItemsHandler::Accept(game.device(), id, "a test")) << id;
        EXPECT_TRUE(ItemsHandler::Accept(game.device(), 36, "a test"));
        EXPECT_TRUE(game->GetLog().Contains("ignored item id 10000 from a test"));
        // A second catalogue in the scene removes itself.
        GameObject* extra = game->CreateObject("SecondCatalogue");
        extra->AddComponent<ItemsHandler>();
        // Gives the second component frames in which to start and withdraw; Instance must still
        // return the pointer taken at the top.
        game.Step(2);
        EXPECT_EQ(ItemsHandler::Instance(), items);
    });
}

} // namespace
} // namespace bramble
