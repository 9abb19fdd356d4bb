/*
 * Tests the round trip of a plot between the game scene and its JSON file. Most tests write a save
 * by hand or play a session that saves, then start a session on the same directory and compare the
 * rebuilt objects with the records. Loading passes through stages the tests stop in: a worker
 * reads the file, the rebuilder makes objects in batches over several frames, and only then is the
 * game playing and a save accepted. GameDevice::Step waits for the reader, so tests of the reading
 * stage use RawFrame.
 */
#include "content/Content.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/storage/FileIO.h"
#include "persistence/PlotReader.h"
#include "persistence/PlotWriter.h"
#include "support/GameScenario.h"
#include "support/MathAsserts.h"
#include "support/ProbeTemplates.h"
#include <algorithm>
#include <fstream>
#include <map>
#include <set>

namespace bramble {
namespace {

namespace fs = std::filesystem;
using test::PotProbeScript;

// The directory belongs to the fixture and not to a session, so a later Session() in the same test
// loads what an earlier one saved.
class PlotSaveLoad : public ::testing::Test {
protected:
    // The probe templates are registered before Start, so that records naming them can be rebuilt
    // when the scene loads its plot.
    std::unique_ptr<test::GameDevice> Session() {
        auto game = std::make_unique<test::GameDevice>(dir_.Path());
        game->With([&] { test::RegisterProbeTemplates(game->device()); });
        game->Start();
        return game;
    }
    // The stream is a temporary, closed when the statement ends, so a session started next reads
    // the complete text.
    void WriteSave(const std::string& text) {
        std::ofstream(dir_.Path() / "Bramblecrest_Slot1.json") << text;
    }
    PlotReadResult ReadSave() {
        PlotReader reader;
        return reader.ReadFile(dir_.Path() / "Bramblecrest_Slot1.json");
    }
    // Counts top-level records only. An object held just in another record's childrenData does not
    // appear, which is how the tests tell the two places apart.
    static std::map<std::string, int> Names(const PlotData& plot) {
        std::map<std::string, int> out;
        for (const auto& o : plot.savedObjects)
            ++out[o.prefabName];
        return out;
    }
    template <class T> static std::vector<T*> All(test::GameDevice& game) {
        return game->FindObjectsOfType<T>(true);
    }
    std::filesystem::path SaveFile() const { return dir_.Path() / "Bramblecrest_Slot1.json"; }
    // A plot large enough that reading it takes a while: ProbePots, each with its own field.
    std::string WriteLargeSave(int records) {
        std::string text = "{\n  \"savedObjects\": [\n";
        // Positions form a 20 by 20 grid with steps of 0.9 and repeat after 400 records: records
        // 25 and 425 both land at x 12.5, z -8.1. TimesHarvested holds the record's index, so
        // records stay distinguishable even where their positions coincide.
        for (int i = 0; i < records; ++i)
            text += "    { \"prefabName\": \"ProbePot\", \"position\": { \"x\": " + std::to_string(8 + (i % 20) * 0.9) +
                    ", \"y\": 0.5, \"z\": " + std::to_string(-9 + (i / 20 % 20) * 0.9) +
                    " }, \"scriptsData\": [ { \"scriptName\": \"PotProbeScript\", \"fieldValues\": "
                    "{ \"TimesHarvested\": \"" + std::to_string(i) + "\" } } ] }" +
                    (i + 1 < records ? ",\n" : "\n");
        text += "  ]\n}\n";
        WriteSave(text);
        return text;
    }
    // One frame without waiting for the reading worker first (GameDevice::Step waits for it).
    static void RawFrame(test::GameDevice& game) {
        Device::Scope scope(game.device());
        game->Step(1.0f / 60.0f);
    }

    test::TempDir dir_;
};

TEST_F(PlotSaveLoad, ASaveWritesWhatStandsInThePlotOnceAndTheNextGameRebuildsIt) {
    {
        // The inner block ends this session before the second one opens the same directory.
        auto game = Session();
        ASSERT_TRUE(game->UntilPlaying());
        game->With([&] {
            Device& d = game->device();
            GameObject* pot = d.Instantiate("ProbePot", {20, 0.5f, 2}, Quaternion::Euler(0, 90, 0));
            // The saved prefabName is expected to be plain "ProbePot", so the save has to strip a
            // repeated "(Clone)" suffix. Otherwise the record would name no template at the next
            // load.
            pot->SetName("ProbePot(Clone)(Clone)");
            auto* probe = pot->GetComponent<PotProbeScript>();
            probe->isGoldPot = true;
            probe->TimesHarvested = 4;
            probe->MaxScale = 2.25f;
            probe->LastGrowthTime = "202612230101";
            pot->transform().Find("Stem")->SetLocalPosition({0.25f, 1.5f, 0});
            pot->transform().SetLocalScale({2, 2, 2});
            d.Instantiate("StoneWall", {10, 0, -5}, Quaternion::Identity());
            d.Instantiate("ChildOnly", {15, 0.5f, 5}, Quaternion::Identity());
            d.Instantiate("Nested", {25, 0.5f, -3}, Quaternion::Identity());
            d.Instantiate("ProbeTruck", {12, 0.5f, 8}, Quaternion::Identity());
            d.Instantiate("WoodCrate", {-20, 0.2f, 0}, Quaternion::Identity());   // off the plot
            d.Instantiate("WoodCrate", {30.3f, 0.2f, 0}, Quaternion::Identity()); // half over the edge
        });
        // Runs frames between creating the objects and saving, because the save finds them through
        // the physics world.
        game->Step(2);
        game->With([&] {
            game->Plot()->SavePlotData(false);
            // The save writes the scene straight to the file: the bytes the records would give.
            std::optional<PlotData> captured = game->Plot()->CapturePlot();
            ASSERT_TRUE(captured);
            EXPECT_EQ(*FileIO::ReadAll(dir_.Path() / "Bramblecrest_Slot1.json"),
                      PlotWriter::Write(*captured));
        });
    }

    std::string text = *FileIO::ReadAll(dir_.Path() / "Bramblecrest_Slot1.json");
    EXPECT_EQ(text.rfind("{\n  \"savedObjects\": [\n    {\n      \"prefabName\": ", 0), 0u)
        << text.substr(0, 80);
    PlotReadResult saved = ReadSave();
    ASSERT_EQ(saved.status, PlotReadStatus::Ok);
    // Inner is listed here although it is a child: it carries the tag itself, so it gets a record
    // of its own besides the one inside Nested. The single WoodCrate is the one half over the
    // edge.
    std::map<std::string, int> expected = {{"ProbePot", 1}, {"StoneWall", 1},  {"Nested", 1},
                                           {"Inner", 1},    {"ProbeTruck", 1}, {"WoodCrate", 1}};
    EXPECT_EQ(Names(saved.plot), expected)
        << "each found object once; the child-only and the off-plot ones not";

    auto pot = std::find_if(saved.plot.savedObjects.begin(), saved.plot.savedObjects.end(),
                            [](const auto& o) { return o.prefabName == "ProbePot"; });
    ASSERT_NE(pot, saved.plot.savedObjects.end());
    ASSERT_EQ(pot->scriptsData.size(), 1u) << "engine parts (colliders) are not written";
    const ScriptData& script = pot->scriptsData[0];
    EXPECT_EQ(script.scriptName, "PotProbeScript");
    // The order matters, since the whole list is compared. Values are stored as text, a bool as
    // "True", and a reference that is not set is a null and not an empty string.
    std::vector<FieldValue> fields = {{"isGoldPot", "True"},
                                      {"TimesHarvested", "4"},
                                      {"MaxScale", "2.25"},
                                      {"LastGrowthTime", "202612230101"},
                                      {"FruitPrefab", std::nullopt}};
    EXPECT_EQ(script.fieldValues, fields);
    ASSERT_EQ(pot->childrenData.size(), 2u);
    EXPECT_EQ(pot->childrenData[0].prefabName, "Stem");
    test::ExpectNear(pot->childrenData[0].position.ToVector3(), {0.25f, 1.5f, 0});
    test::ExpectNear(pot->scale.ToVector3(), {2, 2, 2});
    auto nested = std::find_if(saved.plot.savedObjects.begin(), saved.plot.savedObjects.end(),
                               [](const auto& o) { return o.prefabName == "Nested"; });
    ASSERT_EQ(nested->childrenData.size(), 1u) << "the tagged child is also inside its parent's record";
    EXPECT_EQ(nested->childrenData[0].prefabName, "Inner");

    auto game = Session();
    ASSERT_TRUE(game->UntilPlaying());
    // Six records were saved and five objects come back. Inner returns only as part of the Nested
    // template, so it is not created twice.
    EXPECT_EQ(game->Plot()->instantiatedObjects.size(), 5u) << "Inner's own record names no template";
    auto probes = All<PotProbeScript>(*game);
    ASSERT_EQ(probes.size(), 1u);
    PotProbeScript* back = probes[0];
    EXPECT_TRUE(back->isGoldPot);
    EXPECT_EQ(back->TimesHarvested, 4);
    EXPECT_FLOAT_EQ(back->MaxScale, 2.25f);
    EXPECT_EQ(back->LastGrowthTime, "202612230101");
    test::ExpectNear(back->transform().Position(), {20, 0.5f, 2});
    // The pot was saved at height 0.5 and createdAt holds -9.5: the rebuild creates an object 10
    // units below its place and then moves it up.
    test::ExpectNear(back->createdAt, {20, -9.5f, 2}, 1e-3f);
    test::ExpectNear(back->transform().LocalScale(), {1, 1, 1}); // the template's scale stays
    test::ExpectNear(back->transform().Find("Stem")->LocalPosition(), {0.25f, 1.5f, 0});

    auto trucks = All<test::VehicleScript>(*game);
    ASSERT_EQ(trucks.size(), 1u);
    EXPECT_TRUE(trucks[0]->GetComponent<Rigidbody>()->IsKinematic()) << "vehicles stay kinematic";
    // Counted over all rigid bodies in the scene, so the total of 1 also shows that the crate off
    // the plot did not come back.
    int crates = 0;
    for (Rigidbody* body : All<Rigidbody>(*game))
        if (body->gameObject().Name() == "WoodCrate(Clone)") {
            ++crates;
            EXPECT_FALSE(body->IsKinematic()) << "a kinematic template body is handed to physics";
        }
    EXPECT_EQ(crates, 1);
}

// The hand-written record mixes good data with things the load must pass over: an unknown version
// and colour member, a script the object lacks, a field named Bogus. None of them may stop the
// remaining fields from being applied.
TEST_F(PlotSaveLoad, FieldsComeBackByExactThenCaseInsensitiveNameAndChildrenByIndex) {
    WriteSave(R"({
  "version": 3,
  "savedObjects": [
    {
      "prefabName": "ProbePot",
      "position": { "x": 14.0, "y": 0.5, "z": -2.0 },
      "rotation": { "x": 0.0, "y": 0.0, "z": 0.0, "w": 1.0 },
      "scale": { "x": 3.0, "y": 3.0, "z": 3.0 },
      "colour": "green",
      "scriptsData": [
        { "scriptName": "NoSuchScript", "fieldValues": { "isGoldPot": "True" } },
        {
          "scriptName": "PotProbeScript",
          "fieldValues": {
            "timesharvested": "7",
            "TIMESHARVESTED": "8",
            "isgoldpot": " TRUE ",
            "MaxScale": null,
            "LastGrowthTime": "",
            "FruitPrefab": "(GameObject) Mango",
            "Bogus": "1"
          }
        }
      ],
      "childrenData": [
        {
          "prefabName": "Renamed",
          "position": { "x": 0.0, "y": 2.0, "z": 0.0 },
          "rotation": { "x": 0.0, "y": 0.0, "z": 0.0, "w": 1.0 },
          "scale": { "x": 5.0, "y": 5.0, "z": 5.0 },
          "scriptsData": [ { "scriptName": "DetectorProbe", "fieldValues": { "yoffset": "3,5", "isHidden": "no" } } ],
          "childrenData": []
        },
        { "prefabName": "Leaf", "position": { "x": 1.0, "y": 0.0, "z": 0.0 } },
        { "prefabName": "FruitHangingAtRunTime", "position": { "x": 9.0, "y": 9.0, "z": 9.0 } }
      ]
    }
  ]
})");
    auto game = Session();
    ASSERT_TRUE(game->UntilPlaying());
    auto probes = All<PotProbeScript>(*game);
    ASSERT_EQ(probes.size(), 1u);
    PotProbeScript* pot = probes[0];
    // No member is spelt exactly TimesHarvested, so the search falls back to ignoring case and
    // takes "timesharvested" (7) before "TIMESHARVESTED" (8).
    EXPECT_EQ(pot->TimesHarvested, 7) << "the first member matching in any case, in file order";
    // The stored text is " TRUE ", so both the spaces around it and the case are ignored.
    EXPECT_TRUE(pot->isGoldPot);
    EXPECT_FLOAT_EQ(pot->MaxScale, 1.5f) << "null leaves the template's value";
    EXPECT_EQ(pot->LastGrowthTime, "template") << "empty text leaves the template's value";
    Transform& root = pot->transform();
    // The record lists three children and the template has two. The third, at index 2, has no
    // counterpart and is dropped.
    ASSERT_EQ(root.ChildCount(), 2) << "no child is created by the load";
    EXPECT_EQ(root.GetChild(0)->gameObject().Name(), "Stem") << "matched by index, not by name";
    test::ExpectNear(root.GetChild(0)->LocalPosition(), {0, 2, 0});
    // The record gives this child a scale of 5, which is ignored. Position is restored, scale
    // stays with the template.
    test::ExpectNear(root.GetChild(0)->LocalScale(), {1, 1, 1});
    auto* detector = root.GetChild(0)->gameObject().GetComponent<test::DetectorProbe>();
    EXPECT_FLOAT_EQ(detector->yOffset, 3.5f) << "a decimal comma reads back";
    EXPECT_FALSE(detector->isHidden) << "text that is not a bool gives false";
    test::ExpectNear(root.GetChild(1)->LocalPosition(), {1, 0, 0});
}

TEST_F(PlotSaveLoad, InvalidUtf8InNamesAndTextsIsReplacedSoTheFileStaysReadable) {
    {
        auto game = Session();
        ASSERT_TRUE(game->UntilPlaying());
        game->With([&] {
            GameObject* pot = game->device().Instantiate("ProbePot", {20, 0.5f, 2}, Quaternion::Identity());
            // The explicit length, 8 digits plus 2 bytes, has to match the literal. Neither byte
            // can occur in UTF-8, so each becomes its own replacement character, EF BF BD, in the
            // check below.
            pot->GetComponent<PotProbeScript>()->LastGrowthTime = std::string("20261223\xff\xfe", 10);
            // The last byte opens a two-byte sequence that never continues, which tests text cut
            // off in the middle of a character.
            pot->transform().GetChild(1)->gameObject().SetName(std::string("Leaf\xc3", 5));
        });
        game->Step(2);
        game->With([&] { game->Plot()->SavePlotData(false); });
    }
    PlotReadResult saved = ReadSave();
    ASSERT_EQ(saved.status, PlotReadStatus::Ok) << saved.error;
    const SavedObjectData& pot = saved.plot.savedObjects.at(0);
    EXPECT_EQ(pot.childrenData.at(1).prefabName, "Leaf\xEF\xBF\xBD");
    EXPECT_EQ(pot.scriptsData.at(0).Find("LastGrowthTime")->value, "20261223\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(PlotSaveLoad, WithoutAPhysicsWorldToSearchTheSaveLeavesThePlotAlone) {
    const std::string plot =
        R"({"savedObjects": [{"prefabName": "WoodCrate", "position": {"x": 16.0, "y": 0.2, "z": 2.0}}]})";
    WriteSave(plot);
    // This device is built by hand instead of through GameDevice and gets the game's content but
    // no physics world. The scene still loads and rebuilds its one crate, so only the search made
    // by the save is affected.
    Device bare(test::QuietOptions(dir_.Path()));
    Device::Scope scope(bare);
    RegisterContent(bare);
    ASSERT_TRUE(bare.LoadSceneNow("InGame"));
    for (int i = 0; i < 120; ++i) {
        // Waiting for the reader in every frame makes the load depend on the number of frames and
        // not on how fast the disk is.
        if (PlotSaveSystem* reading = bare.GetInstance<PlotSaveSystem>()) reading->FinishReading();
        bare.Step(1.0f / 60.0f);
    }
    PlotSaveSystem* saving = bare.GetInstance<PlotSaveSystem>();
    ASSERT_TRUE(saving && saving->LoadComplete());
    EXPECT_EQ(saving->instantiatedObjects.size(), 1u);
    saving->SavePlotData(false);
    // A search that cannot run must not be taken for a plot with nothing on it, or the save would
    // replace the crate with an empty list.
    EXPECT_EQ(*FileIO::ReadAll(dir_.Path() / "Bramblecrest_Slot1.json"), plot);
    EXPECT_TRUE(bare.GetLog().Contains("no physics world"));
    bare.Shutdown();
}

// 31 records, one of them for a template that does not exist, in no particular x order.
std::string ThirtyOneRecords() {
    std::string text = "{\n  \"savedObjects\": [\n";
    for (int i = 0; i < 31; ++i) {
        // 17 and 31 share no factor, so the products run through all remainders: 0, 17, 3, 20 and
        // so on. The missing template, x == 20, is therefore the fourth record in the file but the
        // eleventh by descending x, which puts it inside the first batch of 30.
        int x = (i * 17) % 31; // every x from 0 to 30 once
        std::string name = x == 20 ? "NoSuchTemplate" : "ProbePot";
        text += "    { \"prefabName\": \"" + name +
                "\", \"position\": { \"x\": " + std::to_string(6 + x * 0.75) +
                ", \"y\": 0.5, \"z\": 0.0 } }" + (i < 30 ? ",\n" : "\n");
    }
    return text + "  ]\n}\n";
}

// Follows the load frame by frame: the first frame only starts the read, the next handles 30
// records, the one after that the last record. Handled() counts every record, while
// instantiatedObjects grows only when a template exists, hence 30 against 29.
TEST_F(PlotSaveLoad, ThirtyRecordsAFrameLargestXFirstMissingTemplatesCounted) {
    WriteSave(ThirtyOneRecords());
    auto game = Session();
    game->Plot()->rebuildBudgetMs = 0; // the count alone, however busy the machine
    game->Step(); // the first frame starts reading the file in the background
    EXPECT_TRUE(game->Plot()->Reading());
    EXPECT_EQ(game->Plot()->Rebuilder(), nullptr);
    game->Plot()->FinishReading();
    game->Step(); // the frame after the read rebuilds the first 30
    const PlotRebuilder* rebuild = game->Plot()->Rebuilder();
    ASSERT_NE(rebuild, nullptr);
    EXPECT_EQ(rebuild->Handled(), 30u);
    EXPECT_EQ(game->Plot()->instantiatedObjects.size(), 29u) << "the missing template counts toward the 30";
    // The per-frame counter is back at 0 once the batch is full, ready for the next frame.
    EXPECT_EQ(game->Plot()->CountUntilDelay, 0);
    game->Step();
    EXPECT_EQ(rebuild->Handled(), 31u);
    EXPECT_EQ(game->Plot()->instantiatedObjects.size(), 30u);
    EXPECT_EQ(rebuild->Skipped(), 1u);
    EXPECT_EQ(game->device().GetLog().Count("no object template named \"NoSuchTemplate\""), 1u);

    // Starts above any possible x, so the first object always passes. The list is in creation
    // order, and the comparison is strict because no two records share an x.
    float previous = 1e9f;
    for (const auto& ref : game->Plot()->instantiatedObjects) {
        float x = ref->transform().Position().x;
        EXPECT_LT(x, previous) << "larger x is created first";
        previous = x;
    }
    // All records are handled here, yet the game does not count as loaded. Further frames have to
    // pass before it is playing.
    EXPECT_FALSE(game->Game()->GameDoneLoading);
    ASSERT_TRUE(game->UntilPlaying());
}

// The boundary case: exactly 30 records fill a batch, and the frame after it must neither create
// anything nor leave the rebuild unfinished.
TEST_F(PlotSaveLoad, ThirtyRecordsTakeOneFrameOfWork) {
    std::string text = "{\n  \"savedObjects\": [\n";
    for (int i = 0; i < 30; ++i)
        text += "    { \"prefabName\": \"ProbePot\", \"position\": { \"x\": " + std::to_string(7 + i * 0.5) +
                ", \"y\": 0.5, \"z\": 1.0 } }" + (i < 29 ? ",\n" : "\n");
    WriteSave(text + "  ]\n}\n");
    auto game = Session();
    game->Plot()->rebuildBudgetMs = 0; // the count alone, however busy the machine
    game->Step();
    game->Plot()->FinishReading();
    game->Step();
    EXPECT_EQ(game->Plot()->instantiatedObjects.size(), 30u);
    EXPECT_EQ(game->Plot()->CountUntilDelay, 0) << "the 30th record ends the frame's batch";
    game->Step();
    EXPECT_EQ(game->Plot()->instantiatedObjects.size(), 30u);
    EXPECT_TRUE(game->Plot()->Rebuilder()->Done());
}

// A save that is JSON but holds no plot (here: the list under a misspelt name) must not empty
// the plot, and two sessions of saving must not empty the backup either.
TEST_F(PlotSaveLoad, ASaveWithoutAPlotListLoadsTheBackupAndTwoSessionsKeepIt) {
    std::string plot = ThirtyOneRecords();
    std::ofstream(dir_.Path() / "Bramblecrest_Slot1.json.bak") << plot;
    std::string notAPlot = plot;
    // The text stays valid JSON, so the file can only be refused for the absent list and not for a
    // parse error.
    notAPlot.replace(notAPlot.find("savedObjects"), 12, "savedObject");
    WriteSave(notAPlot);
    // The first session meets the misnamed list and falls back to the backup. The second loads
    // what the first one saved. Both hold 30 objects, because one of the 31 records names no
    // template.
    for (int session = 0; session < 2; ++session) {
        auto game = Session();
        ASSERT_TRUE(game->UntilPlaying());
        EXPECT_EQ(game->Plot()->instantiatedObjects.size(), 30u) << "session " << session;
        game->With([&] { game->Plot()->SavePlotData(false); });
        EXPECT_EQ(ReadSave().plot.savedObjects.size(), 30u) << "session " << session;
    }
    PlotReader reader;
    // The backup began with 31 records. Reading 30 shows that a plot saved by the game has taken
    // its place, and that it is a full one.
    EXPECT_EQ(reader.ReadFile(dir_.Path() / "Bramblecrest_Slot1.json.bak").plot.savedObjects.size(), 30u);
    // One file moved aside over both sessions, with its bytes unchanged: the second session found
    // a good main save and had nothing to move.
    size_t aside = 0;
    for (const auto& e : fs::directory_iterator(dir_.Path()))
        if (e.path().filename().string().rfind("Bramblecrest_Slot1.json.bad-", 0) == 0) {
            ++aside;
            EXPECT_EQ(*FileIO::ReadAll(e.path()), notAPlot);
        }
    EXPECT_EQ(aside, 1u);
}

// Only templates a save can hold are rebuilt from one: a record naming the player (or a panel,
// or a carried model) in a forged or damaged save creates nothing.
TEST_F(PlotSaveLoad, RecordsOfTemplatesNotSavedWithThePlotCreateNothing) {
    WriteSave(R"({"savedObjects": [
        {"prefabName": "NetworkPlayer", "position": {"x": 10, "y": 1, "z": 0}},
        {"prefabName": "Player", "position": {"x": 11, "y": 1, "z": 0}},
        {"prefabName": "ItemPanel", "position": {"x": 12, "y": 1, "z": 0}},
        {"prefabName": "HeldItem0", "position": {"x": 13, "y": 1, "z": 0}},
        {"prefabName": "StoneWall", "position": {"x": 14, "y": 0, "z": 0}}]})");
    auto game = Session();
    ASSERT_TRUE(game->UntilPlaying());
    ASSERT_EQ(game->Plot()->instantiatedObjects.size(), 1u);
    EXPECT_EQ(game->Plot()->instantiatedObjects[0]->Name(), "StoneWall(Clone)");
    // A refused template counts as skipped, just like one that does not exist, so the rebuild
    // still reaches its end.
    EXPECT_EQ(game->Plot()->Rebuilder()->Skipped(), 4u);
    for (const char* name : {"NetworkPlayer", "Player", "ItemPanel", "HeldItem0"})
        EXPECT_EQ(game->device().GetLog().Count(Str("the template \"", name, "\" is not saved with the plot")), 1u)
            << name;
}

// What a save writes (objects tagged "Saveable") a load must accept: every game template whose
// object carries the tag is registered as saved with the plot.
TEST_F(PlotSaveLoad, EveryTemplateTaggedSaveableIsRegisteredAsSavedWithThePlot) {
    auto game = Session();
    ASSERT_TRUE(game->UntilPlaying());
    size_t tagged = 0;
    game->With([&] {
        Device& d = game->device();
        // The names are copied first, so that creating and destroying objects cannot disturb the
        // walk over Templates().
        std::vector<std::string> names;
        for (const auto& [name, entry] : d.Content().Templates())
            names.push_back(name);
        for (const std::string& name : names) {
            GameObject* object = d.Instantiate(name, {0, -50, 0}, Quaternion::Identity());
            if (!object) continue;
            if (object->CompareTag(PlotSaveSystem::kSaveableTag)) {
                ++tagged;
                EXPECT_TRUE(d.Content().SavedWithPlot(name)) << name;
            }
            d.Destroy(object);
        }
    });
    game->Step(2);
    // Without a lower bound the test would also pass if no template carried the tag and the check
    // above never ran.
    EXPECT_GE(tagged, 8u) << "the structures of the game and of the test";
}

// The plot file is read and parsed on a worker thread while frames go on, and rebuilt on the main
// thread a time budget at a time; these go through those windows on the real game scene.
TEST_F(PlotSaveLoad, LeavingTheSceneWhileTheFileIsReadEndsTheLoadAndKeepsTheFile) {
    // The file has to be large enough that the worker is still busy after one frame, or the check
    // for Reading() below would fail.
    const std::string text = WriteLargeSave(4000);
    {
        auto game = Session();
        RawFrame(*game); // the worker starts reading
        ASSERT_TRUE(game->Plot()->Reading());
        // Back to the menu at once: the save component goes with the scene and waits for its worker.
        game->With([&] { ASSERT_TRUE(game->device().LoadSceneNow("MainMenu")); });
        // Gives a late result of the read some frames in which it could wrongly build objects into
        // the menu.
        for (int i = 0; i < 5; ++i)
            RawFrame(*game);
        EXPECT_EQ(game->device().GetInstance<PlotSaveSystem>(), nullptr);
        EXPECT_TRUE(game->device().FindObjectsOfType<test::PotProbeScript>(true).empty())
            << "nothing of the plot is built into the menu";
    }
    EXPECT_EQ(FileIO::ReadAll(SaveFile()).value_or(""), text) << "the plot file is left as it was";
    // A new session loads the untouched file in full. At no more than 30 records a frame, 4000
    // records take at least 134 frames, hence the larger limit for UntilPlaying.
    auto game = Session();
    ASSERT_TRUE(game->UntilPlaying(2000));
    EXPECT_EQ(game->Plot()->instantiatedObjects.size(), 4000u);
}

TEST_F(PlotSaveLoad, ASaveWhileTheFileIsReadOrRebuiltIsRefusedAndTheNextOneWrites) {
    const std::string text = WriteLargeSave(300);
    auto game = Session();
    RawFrame(*game);
    ASSERT_TRUE(game->Plot()->Reading());
    // At this moment the scene holds nothing of the plot, so an accepted save would overwrite 300
    // records with an empty list.
    game->With([&] { game->Plot()->SavePlotData(false); });
    EXPECT_EQ(game->device().GetLog().Count("plot save: the plot is still loading; the file is left as it is"), 1u);
    game->Plot()->FinishReading();
    game->Step(); // the rebuild has begun, not ended
    ASSERT_NE(game->Plot()->Rebuilder(), nullptr);
    // One frame handles at most 30 of the 300 records, so the rebuild is certain to be under way.
    // A save accepted now would keep only part of the plot.
    ASSERT_FALSE(game->Plot()->Rebuilder()->Done());
    game->With([&] { game->Plot()->SavePlotData(false); });
    EXPECT_EQ(game->device().GetLog().Count("plot save: the plot is still loading; the file is left as it is"), 2u);
    EXPECT_EQ(FileIO::ReadAll(SaveFile()).value_or(""), text);

    ASSERT_TRUE(game->UntilPlaying(2000));
    game->With([&] { game->Plot()->SavePlotData(false); });
    std::string saved = FileIO::ReadAll(SaveFile()).value_or("");
    EXPECT_NE(saved, text) << "once loaded, the save writes the plot as the game holds it";
    PlotReader reader;
    PlotReadResult back = reader.Parse(saved);
    ASSERT_EQ(back.status, PlotReadStatus::Ok);
    ASSERT_EQ(back.plot.savedObjects.size(), 300u);
    // The size of the list alone would not reveal a record written twice in place of another.
    // Collecting the values in a set does: 300 different ones mean that no record was lost or
    // doubled.
    std::set<std::string> harvested;
    for (const SavedObjectData& o : back.plot.savedObjects)
        for (const ScriptData& script : o.scriptsData)
            if (const FieldValue* f = script.Find("TimesHarvested"); f && f->value) harvested.insert(*f->value);
    EXPECT_EQ(harvested.size(), 300u) << "every record came back with its own field";
}

// Compares the number of handled records with the physics tick count in every frame: one more
// record when a tick ran, none when it did not.
TEST_F(PlotSaveLoad, TheRebuildSpreadsOverPhysicsTicksByItsTimeBudget) {
    WriteLargeSave(40);
    auto game = Session();
    // Any record takes longer than this: one record a batch. Frames (1/60 s) outnumber physics
    // ticks (1/50 s): a batch waits for the tick that takes in the one before, so a frame
    // without a tick makes nothing and no tick takes in two batches.
    game->Plot()->rebuildBudgetMs = 1e-9;
    // The first step starts the read, and the second makes the first batch, so the rebuilder
    // exists from here on.
    game->Step();
    game->Step();
    const PlotRebuilder* rebuild = game->Plot()->Rebuilder();
    ASSERT_NE(rebuild, nullptr);
    auto* world = PhysicsWorld::Of(game->device());
    ASSERT_NE(world, nullptr);
    EXPECT_GE(rebuild->Handled(), 1u);
    int framesWithoutATick = 0;
    // Twelve frames of 1/60 s cover 0.2 s, which is about ten ticks of 1/50 s. That leaves some
    // frames without a tick, and the check after the loop makes sure at least one occurred.
    for (int i = 0; i < 12; ++i) {
        size_t before = rebuild->Handled();
        uint64_t ticks = world->Ticks();
        game->Step();
        bool ticked = world->Ticks() != ticks;
        framesWithoutATick += ticked ? 0 : 1;
        EXPECT_EQ(rebuild->Handled(), before + (ticked ? 1u : 0u)) << "frame " << i << (ticked ? "" : ", no tick");
    }
    EXPECT_GE(framesWithoutATick, 1) << "the frames tested what they should";
    EXPECT_GT(rebuild->FollowUpPerRecordMs(), 0) << "the ticks' cost was measured";
    // The remaining records are let through at the same slow pace, and all 40 must still arrive
    // before the game counts as playing.
    ASSERT_TRUE(game->UntilPlaying());
    EXPECT_EQ(game->Plot()->instantiatedObjects.size(), 40u);
    EXPECT_EQ(rebuild->Handled(), 40u);
    EXPECT_TRUE(rebuild->Plot().savedObjects.empty()) << "the records are let go once the plot stands";
}

} // namespace
} // namespace bramble
