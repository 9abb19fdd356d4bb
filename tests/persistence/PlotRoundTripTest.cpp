/*
 * Saves objects built from templates, rebuilds them from the file and compares the result with the
 * template and with what was saved. The fixture owns a device and its data folder, and the tests
 * either capture live objects or put hand-written JSON where the store looks for it. From there
 * LoadAndRebuild loads the plot and runs the rebuilder until no batch is left. Many checks choose
 * saved values that differ from the template's, because the point is often which of the two wins.
 * Two smaller tests cover the name and bool rules without any file.
 */
#include "TestComponents.h"
#include "engine/core/Device.h"
#include "persistence/PlotCapture.h"
#include "persistence/PlotRebuilder.h"
#include "persistence/PlotRestore.h"
#include "persistence/PlotStore.h"
#include "persistence/PlotWriter.h"
#include "support/TestDevice.h"
#include <fstream>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::DetectorProbe;
using test::NetIdentityProbe;
using test::PotProbe;
using test::RoofProbe;

// A device with a real data folder and two templates: a pot with a detector child (which has a
// child of its own) and a plain crate.
class PlotRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceOptions options;
        options.dataDir = dir_.Path();
        options.echoLog = false;
        options.logToDataFolder = false;
        options.seed = 1;
        device_ = std::make_unique<Device>(options);
        auto& content = device_->Content();
        content.RegisterTemplate("PlantPot", [](GameObject& root) {
            root.AddComponent<NetIdentityProbe>();
            root.AddComponent<PotProbe>();
            root.AddComponent<RoofProbe>();
            // Neither scale nor offsets are neutral here: the tests rely on the 2 to tell a kept
            // template scale from a saved one and to tell local positions from world ones.
            root.transform().SetLocalScale({2, 2, 2});
            // The detector is the pot's first child and the label the detector's first, and the
            // tests reach both through GetChild(0). Another child added before them would shift
            // every such lookup.
            GameObject* detector = root.device().CreateObject("Detector", &root.transform());
            detector->transform().SetLocalPosition({0, 1, 0});
            detector->AddComponent<DetectorProbe>();
            GameObject* label = root.device().CreateObject("Label", &detector->transform());
            label->transform().SetLocalPosition({0, 0.5f, 0});
            // The same component type sits on both levels, so fields restored to the wrong level
            // would show up in the checks.
            label->AddComponent<DetectorProbe>();
        }, {.savedWithPlot = true});
        content.RegisterTemplate(
            "Crate", [](GameObject& root) { root.AddComponent<PotProbe>(); }, {.savedWithPlot = true});
    }

    // Each call gives a new store with no memory of an earlier load, so a test that wants to save
    // must keep one store and load it first.
    PlotStore Store() { return PlotStore(dir_.Path(), device_->GetLog()); }

    void WriteSaveFile(const std::string& text) {
        // The stream is a temporary that is flushed and closed at the end of the statement, so the
        // text is on disk before a store reads it.
        std::ofstream(dir_.Path() / PlotStore::kFileName, std::ios::binary | std::ios::trunc) << text;
    }

    // Loads the save file and rebuilds every record at once.
    std::vector<GameObject*> LoadAndRebuild(PlotRebuilder::Hooks hooks = {}) {
        PlotStore store = Store();
        PlotLoadResult loaded = store.Load();
        // If hand-written text failed to parse, the load would not report the main file, and the
        // mistake shows here instead of in some later field check.
        EXPECT_EQ(loaded.source, PlotLoadResult::Source::Main);
        PlotRebuilder rebuilder(*device_, std::move(loaded.plot), std::move(hooks));
        // RunBatch returns true while records remain, so the empty loop drains the plot.
        while (rebuilder.RunBatch()) {
        }
        // The results keep the order of the records, which lets tests pick them by index.
        std::vector<GameObject*> out;
        for (const auto& ref : rebuilder.Created())
            out.push_back(ref.Get());
        return out;
    }

    // Declared before the device so that it is destroyed after it: the folder outlives everything
    // that may still use it.
    test::TempDir dir_;
    std::unique_ptr<Device> device_;
};

TEST_F(PlotRoundTrip, ObjectsComeBackFromTheRealFileWithTheirFieldsAndChildren) {
    GameObject* pot = device_->Instantiate("PlantPot", Vector3(4, 1, -2), Quaternion::Euler(0, 90, 0));
    ASSERT_NE(pot, nullptr);
    // The mark must not reach the record, where the name has to match a registered template. The
    // rebuilt copy carries it again, as the name check further down shows.
    pot->SetName(pot->Name() + "(Clone)");
    pot->transform().SetLocalScale({3, 3, 3});
    auto* probe = pot->GetComponent<PotProbe>();
    probe->isGoldPot = true;
    probe->FruitID = -12;
    probe->MaxScale = 0.1f;
    probe->Money = 1234.5678;
    probe->VehicleName = "Blue \"van\"";
    probe->LastGrowthTime = "2026-12-23 03:00:00";
    // 99 must appear neither in the record nor on the copy, whose identity keeps the template's 7.
    pot->GetComponent<NetIdentityProbe>()->id = 99;
    Transform* detector = pot->transform().GetChild(0);
    detector->SetLocalPosition({0.25f, 3, 0});
    detector->SetLocalScale({5, 5, 5});
    detector->gameObject().GetComponent<DetectorProbe>()->yOffset = 7.5f;
    detector->GetChild(0)->gameObject().GetComponent<DetectorProbe>()->isHidden = false;

    PlotData plot;
    plot.savedObjects.push_back(CaptureObject(*pot, true));
    const SavedObjectData& record = plot.savedObjects[0];
    EXPECT_EQ(record.prefabName, "PlantPot");
    EXPECT_EQ(record.scale, SerializableVector3(3, 3, 3));
    ASSERT_EQ(record.scriptsData.size(), 2u) << "the network identity is not written";
    EXPECT_EQ(record.scriptsData[0].scriptName, "PotProbe");
    // Only six fields were set above, so nine entries show that untouched fields are written as
    // well.
    EXPECT_EQ(record.scriptsData[0].fieldValues.size(), 9u);
    // A component without saved fields still gets its entry, with an empty field list.
    EXPECT_EQ(record.scriptsData[1].scriptName, "RoofProbe");
    EXPECT_TRUE(record.scriptsData[1].fieldValues.empty());
    ASSERT_EQ(record.childrenData.size(), 1u);
    EXPECT_EQ(record.childrenData[0].prefabName, "Detector");
    EXPECT_EQ(record.childrenData[0].position, SerializableVector3(0.25f, 3, 0));
    std::string written;
    // The two ways of saving must not drift apart: one writes straight from live objects, the
    // other goes through captured records. Comparing the bytes also catches differences in order
    // or number format.
    PlotWriter::WriteObjects({pot}, written);
    EXPECT_EQ(written, PlotWriter::Write(plot)) << "the scene writer and the records agree byte for byte";
    PlotStore store = Store();
    // Loading first is what permits the save below. The folder has no plot yet, hence New.
    ASSERT_TRUE(store.Load().kind == PlotLoadResult::Kind::New);
    ASSERT_TRUE(store.SaveObjects({pot}));
    EXPECT_EQ(store.Load().plot, plot);

    // The rebuild has to work from the file alone, so the original is destroyed and the device
    // stepped before it starts.
    device_->Destroy(pot);
    device_->Step(0.02f);
    std::vector<GameObject*> rebuilt = LoadAndRebuild();
    ASSERT_EQ(rebuilt.size(), 1u);
    GameObject* copy = rebuilt[0];
    EXPECT_EQ(copy->Name(), "PlantPot(Clone)");
    EXPECT_EQ(copy->transform().Position(), Vector3(4, 1, -2));
    // Rotation is compared by angle with a small tolerance, while positions and numbers must come
    // back exactly.
    EXPECT_LT(Quaternion::Angle(copy->transform().Rotation(), Quaternion::Euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(copy->transform().LocalScale(), Vector3(2, 2, 2)) << "the template's scale stays";
    auto* p = copy->GetComponent<PotProbe>();
    EXPECT_TRUE(p->isGoldPot);
    EXPECT_EQ(p->FruitID, -12);
    // 0.1 has no exact binary form, so this holds only if the text carries enough digits to give
    // the same float again.
    EXPECT_EQ(p->MaxScale, 0.1f);
    EXPECT_EQ(p->Money, 1234.5678);
    EXPECT_EQ(p->VehicleName, "Blue \"van\"");
    EXPECT_EQ(p->LastGrowthTime, "2026-12-23 03:00:00");
    EXPECT_EQ(copy->GetComponent<NetIdentityProbe>()->id, 7);
    Transform* d = copy->transform().GetChild(0);
    EXPECT_EQ(d->LocalPosition(), Vector3(0.25f, 3, 0));
    EXPECT_EQ(d->LocalScale(), Vector3(1, 1, 1)) << "a saved child scale is not applied";
    EXPECT_EQ(d->gameObject().GetComponent<DetectorProbe>()->yOffset, 7.5f);
    EXPECT_FALSE(d->GetChild(0)->gameObject().GetComponent<DetectorProbe>()->isHidden);
}

TEST_F(PlotRoundTrip, TopLevelRecordsHoldWorldPosesAndChildrenLocalOnes) {
    GameObject* pot = device_->Instantiate("PlantPot", Vector3(10, 0, 0), Quaternion::Identity());
    GameObject* crate = device_->Instantiate("Crate", Vector3(11, 2, 0), Quaternion::Identity());
    // The true keeps the world pose, so the crate stays at (11, 2, 0) and its local position is
    // worked out from the parent.
    crate->transform().SetParent(&pot->transform(), true);
    // A tagged child with its own collider is written on its own too, with its world pose.
    SavedObjectData alone = CaptureObject(*crate, true);
    EXPECT_EQ(alone.position, SerializableVector3(11, 2, 0));
    SavedObjectData withParent = CaptureObject(*pot, true);
    ASSERT_EQ(withParent.childrenData.size(), 2u);
    EXPECT_EQ(withParent.childrenData[1].prefabName, "Crate");
    // The offset from the pot is (1, 2, 0), and dividing by the pot's scale of 2 gives (0.5, 1,
    // 0). The crate comes second because the template's detector was already there.
    EXPECT_EQ(withParent.childrenData[1].position, SerializableVector3(0.5f, 1, 0))
        << "the parent is scaled by 2";
}

TEST_F(PlotRoundTrip, SavedTextRestoresByTheRulesOfEachField) {
    // Hand-written as another build or a hand edit might leave it.
    WriteSaveFile(R"json({
  "savedObjects": [
    {
      "prefabName": "PlantPot",
      "position": {"x": 1.0, "y": 5.0, "z": 0.0},
      "scriptsData": [
        {"scriptName": "NetIdentityProbe", "fieldValues": {"id": "55"}},
        {"scriptName": "Unknown", "fieldValues": {"FruitID": "8"}},
        {
          "scriptName": "PotProbe",
          "fieldValues": {
            "isgoldpot": " TRUE ",
            "fruitid": "41",
            "FRUITID": "42",
            "TimesHarvested": "not a number",
            "MaxScale": "2,5",
            "Money": "1e3",
            "VehicleName": "",
            "LastGrowthTime": null,
            "FruitPrefab": "Fruit (GameObject)",
            "Surplus": "ignored"
          }
        }
      ],
      "childrenData": [
        {
          "prefabName": "Renamed",
          "position": {"x": 9.0, "y": 9.0, "z": 9.0},
          "scale": {"x": 4.0, "y": 4.0, "z": 4.0},
          "scriptsData": [{"scriptName": "DetectorProbe", "fieldValues": {"yOffset": "0.75", "isHidden": "False"}}],
          "childrenData": [
            {"prefabName": "Label", "scriptsData": [{"scriptName": "DetectorProbe", "fieldValues": null}]},
            {"prefabName": "FruitAddedAtRunTime", "position": {"x": 1.0, "y": 1.0, "z": 1.0}}
          ]
        },
        {"prefabName": "NoSuchChild", "position": {"x": 3.0, "y": 3.0, "z": 3.0}}
      ]
    },
    {
      "prefabName": "Crate",
      "scriptsData": [{"scriptName": "PotProbe", "fieldValues": {"isGoldPot": "FALSE", "FruitID": "", "MaxScale": "x"}}]
    }
  ]
})json");
    std::vector<GameObject*> rebuilt = LoadAndRebuild();
    ASSERT_EQ(rebuilt.size(), 2u);
    GameObject* pot = rebuilt[0];
    auto* p = pot->GetComponent<PotProbe>();
    EXPECT_TRUE(p->isGoldPot) << "case-insensitive name, blanks and capitals";
    // The record for the script Unknown also holds a FruitID, 8, which must not end up here.
    // Within PotProbe's own entry 41 stands before 42.
    EXPECT_EQ(p->FruitID, 41) << "the first case-insensitive match in file order";
    EXPECT_EQ(p->TimesHarvested, 0);
    EXPECT_EQ(p->MaxScale, 2.5f) << "decimal comma";
    EXPECT_EQ(p->Money, 1000.0);
    EXPECT_EQ(p->VehicleName, "template") << "empty text leaves the template value";
    EXPECT_FALSE(p->LastGrowthTime.has_value()) << "null leaves the template value";
    // The file offers 55, so this checks the restoring side; the capture test covers the writing
    // side.
    EXPECT_EQ(pot->GetComponent<NetIdentityProbe>()->id, 7) << "network identity is never restored";

    Transform* detector = pot->transform().GetChild(0);
    // The record is called Renamed, yet it is applied to the child at index 0, whose position and
    // fields then come from it.
    EXPECT_EQ(detector->gameObject().Name(), "Detector") << "children are matched by index, not renamed";
    EXPECT_EQ(detector->LocalPosition(), Vector3(9, 9, 9));
    EXPECT_EQ(detector->LocalScale(), Vector3(1, 1, 1));
    auto* dp = detector->gameObject().GetComponent<DetectorProbe>();
    EXPECT_EQ(dp->yOffset, 0.75f);
    EXPECT_FALSE(dp->isHidden);
    ASSERT_EQ(detector->ChildCount(), 1) << "no child is created for extra records";
    // The defaults meant here are the record's, not the template's. The label's template position
    // is (0, 0.5, 0), but its record has no position, so zero is applied over it.
    EXPECT_EQ(detector->GetChild(0)->LocalPosition(), Vector3(0, 0, 0))
        << "missing members keep the defaults";
    // A null field list restores nothing, so the template's true stays.
    EXPECT_TRUE(detector->GetChild(0)->gameObject().GetComponent<DetectorProbe>()->isHidden);
    // The record NoSuchChild has index 1 where the pot has only index 0, so it is dropped without
    // creating anything.
    EXPECT_EQ(pot->transform().ChildCount(), 1);

    // The crate shows two cases that are easy to confuse: empty text is skipped and FruitID keeps
    // its 3, whereas text that is present but unreadable overwrites MaxScale with zero.
    auto* c = rebuilt[1]->GetComponent<PotProbe>();
    EXPECT_FALSE(c->isGoldPot);
    EXPECT_EQ(c->FruitID, 3);
    EXPECT_EQ(c->MaxScale, 0.0f) << "text that does not convert gives zero";
}

// Removal is a single pass: "(Clo(Clone)ne)" loses its inner mark and becomes "(Clone)", which is
// not searched again. An unclosed mark stays, and so does a blank in front of a removed one.
TEST(PrefabName, EveryCloneMarkIsRemoved) {
    struct Case {
        const char* name;
        const char* prefab;
    } cases[] = {{"Crate(Clone)", "Crate"},      {"Crate(Clone)(Clone)", "Crate"},
                 {"A(Clone)B(Clone)", "AB"},     {"(Clone)", ""},
                 {"Crate(Clone", "Crate(Clone"}, {"Crate (Clone)", "Crate "},
                 {"(Clo(Clone)ne)", "(Clone)"},  {"Plain", "Plain"}};
    for (const auto& c : cases)
        EXPECT_EQ(PrefabNameOf(c.name), c.prefab) << c.name;
}

TEST_F(PlotRoundTrip, BoolsWrittenInAnyCaseReadBack) {
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"True", true}, {"False", false}, {"FALSE", false}, {"true", true},
                 {"TRUE", true}, {"yes", false},   {"1", false}};
    for (const auto& c : cases) {
        PotProbe probe;
        // Starting from the opposite value makes a restore that does nothing fail, even for the
        // cases that expect false.
        probe.isGoldPot = !c.value;
        // Only the word true counts, in any case. Other text such as "yes" or "1" gives false and
        // does not leave the field alone.
        ScriptData script{"PotProbe", {{"isGoldPot", c.text}}};
        RestoreFields(probe, script);
        EXPECT_EQ(probe.isGoldPot, c.value) << c.text;
    }
}

} // namespace
} // namespace bramble
