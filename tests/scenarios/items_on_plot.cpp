// World items left lying on the plot are saved with it and come back where they lay, with their
// golden flag and the sub-identifier each kind carries.
#include "engine/storage/FileIO.h"
#include "farming/BoxxedStructureScript.h"
#include "farming/GoldenFruitHandler.h"
#include "farming/ItemScript.h"
#include "farming/ItemsHandler.h"
#include "farming/PaintVialScript.h"
#include "farming/SeedPacketScript.h"
#include "persistence/PlotReader.h"
#include "persistence/PlotSaveSystem.h"
#include "player/PlayerHand.h"
#include "player/PlayerHandler.h"
#include "support/GameScenario.h"
#include <cstdlib>
#include <fstream>

namespace bramble {
namespace {

namespace fs = std::filesystem;

// What one item is, by the values a save must keep.
struct Kind {
    // Becomes the ItemID of the world item. The numbers in kKinds all differ.
    int item;
    int sub; // fruit id of a seed packet, structure id of a boxed structure
    // Set for the paint vial only; the others are compared with an empty name.
    std::optional<std::string> paint;
    bool gold;
    // Where the player stands when dropping. The item comes to rest somewhere near, so the resting
    // place is what gets compared.
    Vector3 dropAt;
};

// One entry for each kind of sub-value a save must keep, and a plain and a golden fruit. Each is
// dropped three units further along x than the one before.
const Kind kKinds[] = {
    {9, 0, std::nullopt, false, {12, 1, -4}},                        // a fruit
    {ItemsHandler::kSeedPacket, 7, std::nullopt, false, {15, 1, 3}}, // a seed packet of fruit 7
    {ItemsHandler::kBoxedStructure, 2, std::nullopt, false, {18, 1, -6}},
    {ItemsHandler::kPaintVial, 0, std::string("PaintBlue"), false, {21, 1, 5}},
    {12, 0, std::nullopt, true, {24, 1, -1}}, // a golden fruit
};

struct Found {
    int item = -1;
    int sub = 0;
    std::string paint;
    bool gold = false;
    Vector3 position;
};

// Reads whatever scripts the item has. A missing one leaves sub at 0 and paint empty, the same
// values kKinds gives for kinds without them.
Found Describe(ItemScript& item) {
    GameObject& g = item.gameObject();
    Found f;
    f.item = item.ItemID;
    f.gold = item.Isgold;
    if (auto* seed = g.GetComponent<SeedPacketScript>()) f.sub = seed->seedfruitID;
    if (auto* box = g.GetComponent<BoxxedStructureScript>()) f.sub = box->StructureID;
    if (auto* vial = g.GetComponent<PaintVialScript>())
        f.paint = std::string(vial->colormaterialname.Value().View());
    // On a fruit, gold counts only if ItemScript and GoldenFruitHandler agree. A save that brings
    // back just one of the two flags yields false, and Match then finds nothing.
    if (auto* golden = g.GetComponent<GoldenFruitHandler>()) f.gold = f.gold && golden->IsGold;
    f.position = item.transform().Position();
    return f;
}

// Returns copied values rather than pointers to the items, so the list can still be compared after
// its game has been destroyed.
std::vector<Found> ItemsOn(test::GameDevice& game) {
    std::vector<Found> out;
    game.With([&] {
        for (ItemScript* item : game->FindObjectsOfType<ItemScript>(false))
            out.push_back(Describe(*item));
    });
    return out;
}

// Item number and gold together identify a kind. The result points into the given vector and is
// null when the item is gone or its golden flag changed.
const Found* Match(const std::vector<Found>& items, const Kind& k) {
    for (const Found& f : items)
        if (f.item == k.item && f.gold == k.gold) return &f;
    return nullptr;
}

TEST(ItemsOnPlot, EachKindDroppedOnThePlotIsBackWhereItLayAfterARestart) {
    test::TempDir dir;
    std::vector<Found> before;
    {
        // This game lives only inside the block, so it is gone before the file is read and the
        // second game starts. Only the values in before are kept.
        test::GameDevice game(dir.Path());
        game.Start();
        ASSERT_TRUE(game.UntilPlaying());
        PlayerHandler* player = game.Player();
        ASSERT_NE(player, nullptr);
        for (const Kind& k : kKinds) {
            game.With([&] {
                player->transform().SetPosition(k.dropAt);
                // Fills the hand directly with the item and its sub-values, and DropItem then
                // turns them into a world item.
                player->Hand()->PickUpItem(k.item, k.sub, k.paint, k.gold);
            });
            game.Step(2);
            game.With([&] { player->Hand()->DropItem(); });
            game.Step(2);
        }
        // Takes the player away from the last drop; the origin is at least 12 units from all of
        // them.
        game.With([&] { player->transform().SetPosition({0, 1, 0}); });
        game.Run(3); // let them come to rest
        // Recorded after the items settle, because the save holds the resting places and not the
        // drop points.
        before = ItemsOn(game);
        ASSERT_EQ(before.size(), std::size(kKinds));
        game.With([&] { PlotSaveSystem::Instance()->SavePlotData(false); });
    }

    PlotReader reader;
    PlotReadResult saved = reader.ReadFile(dir.Path() / "Bramblecrest_Slot1.json");
    ASSERT_EQ(saved.status, PlotReadStatus::Ok);
    size_t items = 0;
    // rfind with position 0 matches only at the start of the name, so Item31 counts and a name
    // with Item further in does not.
    for (const SavedObjectData& o : saved.plot.savedObjects)
        if (o.prefabName.rfind("Item", 0) == 0) ++items;
    EXPECT_EQ(items, std::size(kKinds)) << "every item is one saved object";

    // Uses the same directory under another device name, so it loads the plot the first game
    // saved.
    test::GameDevice again(dir.Path(), "again");
    again.Start();
    ASSERT_TRUE(again.UntilPlaying());
    again.Run(2);
    std::vector<Found> after = ItemsOn(again);
    ASSERT_EQ(after.size(), std::size(kKinds));
    for (const Kind& k : kKinds) {
        const Found* was = Match(before, k);
        const Found* is = Match(after, k);
        ASSERT_TRUE(was && is) << "item " << k.item << (k.gold ? " (golden)" : "");
        EXPECT_EQ(is->sub, k.sub) << "item " << k.item;
        EXPECT_EQ(is->paint, k.paint.value_or("")) << "item " << k.item;
        // Leaves room for the items to settle again after loading.
        EXPECT_LT((is->position - was->position).Magnitude(), 0.3f) << "item " << k.item << " moved";
    }
}

// The same across two real runs of the game: the first run finds five items lying on the plot
// and saves them when it ends; the second rebuilds them and saves them again unchanged.
const std::string kGame = std::string(BRAMBLE_BINARY_DIR) + "/bin/bramblecrest";

// Blocks until the game process ends and returns the status from std::system, where 0 means the
// command ran and exited with 0.
int RunGame(const fs::path& data, const std::string& extra) {
    std::string cmd =
        kGame + " --headless --single --data-dir " + data.string() + " " + extra + " 2>/dev/null";
    return std::system(cmd.c_str());
}

struct SavedItem {
    std::string prefab;
    std::map<std::string, std::string> fields; // "Script.field" -> value
    Vector3 position;
};

std::vector<SavedItem> SavedItems(const fs::path& file) {
    PlotReader reader;
    PlotReadResult r = reader.ReadFile(file);
    std::vector<SavedItem> out;
    for (const SavedObjectData& o : r.plot.savedObjects) {
        if (o.prefabName.rfind("Item", 0) != 0) continue;
        SavedItem s{o.prefabName, {}, o.position.ToVector3()};
        // Flattens the scripts into one map, with keys such as ItemScript.ItemID. A field saved
        // without a value becomes <null>, so it still counts as present.
        for (const ScriptData& script : o.scriptsData)
            for (const auto& [name, value] : script.fieldValues)
                s.fields[script.scriptName + "." + name] = value.value_or("<null>");
        out.push_back(std::move(s));
    }
    // The order in the file is not relied on. Sorting by x puts the items at 12, 15, 18, 21 and 24
    // at indices 0 to 4, as the test expects.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.position.x < b.position.x; });
    return out;
}

TEST(ItemsOnPlot, ItemsOnThePlotOutliveTwoRunsOfTheGame) {
    test::TempDir dir;
    fs::path data = dir.Path() / "data";
    fs::create_directories(data);
    // What a player's earlier session left lying on the plot (the in-process test above drops them).
    std::ofstream(data / "Bramblecrest_Slot1.json") << R"({"savedObjects": [
      {"prefabName": "Item9", "position": {"x": 12.0, "y": 0.3, "z": -4.0},
       "scriptsData": [{"scriptName": "ItemScript", "fieldValues": {"ItemID": "9"}}]},
      {"prefabName": "Item31", "position": {"x": 15.0, "y": 0.3, "z": 3.0},
       "scriptsData": [{"scriptName": "SeedPacketScript", "fieldValues": {"seedfruitID": "7"}}]},
      {"prefabName": "Item14", "position": {"x": 18.0, "y": 0.3, "z": -6.0},
       "scriptsData": [{"scriptName": "BoxxedStructureScript", "fieldValues": {"StructureID": "2"}}]},
      {"prefabName": "Item28", "position": {"x": 21.0, "y": 0.3, "z": 5.0},
       "scriptsData": [{"scriptName": "PaintVialScript", "fieldValues": {"colormaterialname": "PaintBlue"}}]},
      {"prefabName": "Item12", "position": {"x": 24.0, "y": 0.3, "z": -1.0},
       "scriptsData": [{"scriptName": "ItemScript", "fieldValues": {"Isgold": "True"}},
                       {"scriptName": "GoldenFruitHandler", "fieldValues": {"IsGold": "True"}}]}]})";

    // The second run loads what the first one wrote, so passing the same checks twice shows that
    // saving and loading again loses nothing.
    for (int run = 1; run <= 2; ++run) {
        ASSERT_EQ(RunGame(data, "--frames 300"), 0) << "run " << run;
        std::vector<SavedItem> items = SavedItems(data / "Bramblecrest_Slot1.json");
        // Must be an assertion, since the lines below index items 0 to 4. A missing field is no
        // danger there: the map's operator[] gives an empty string, which fails the comparison.
        ASSERT_EQ(items.size(), 5u) << "run " << run;
        EXPECT_EQ(items[0].fields["ItemScript.ItemID"], "9");
        EXPECT_EQ(items[1].fields["SeedPacketScript.seedfruitID"], "7");
        // The file written above has no such field, so finding it proves the game rebuilt the item
        // and saved it anew instead of leaving the file untouched. IconImage and Paint below serve
        // the same purpose.
        EXPECT_TRUE(items[1].fields.count("SeedPacketScript.IconDisplaySpots"));
        EXPECT_EQ(items[2].fields["BoxxedStructureScript.StructureID"], "2");
        EXPECT_TRUE(items[2].fields.count("BoxxedStructureScript.IconImage"));
        EXPECT_EQ(items[3].fields["PaintVialScript.colormaterialname"], "PaintBlue");
        EXPECT_TRUE(items[3].fields.count("PaintVialScript.Paint"));
        EXPECT_EQ(items[4].fields["ItemScript.Isgold"], "True");
        EXPECT_EQ(items[4].fields["GoldenFruitHandler.IsGold"], "True");
        // Also absent from the starting file, which names this fruit only by its prefab Item12, so
        // the number must come from the rebuilt item.
        EXPECT_EQ(items[4].fields["ItemScript.ItemID"], "12");
        const float xs[] = {12, 15, 18, 21, 24};
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_NEAR(items[i].position.x, xs[i], 0.3f) << items[i].prefab << " in run " << run;
    }
}

} // namespace
} // namespace bramble
