/*
 * Tests how a saved plot is turned back into live objects over several frames. Records are handled
 * from large to small x, in batches that end after 30 records or when a time budget is spent. The
 * rebuilder is driven in two ways: RunOverFrames() awaited inside a routine while the Device
 * steps, and RunBatch() called by hand, in some tests with a fake clock. Hooks report objects as
 * they are spawned, created and released, and the tests compare these reports with Handled() and
 * Created().
 */
#include "persistence/PlotRebuilder.h"
#include "TestComponents.h"
#include "engine/core/Device.h"
#include "support/TestDevice.h"
#include <cmath>
#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::PotProbe;

// FruitID is the whole part of x, so a restored object shows which record it came from. Tests that
// pass -i as x get creation in file order, since larger x comes first.
SavedObjectData Record(const std::string& name, float x, float y = 1.0f) {
    SavedObjectData r;
    r.prefabName = name;
    r.position = {x, y, 0.0f};
    r.scriptsData.push_back({"PotProbe", {{"FruitID", std::to_string(int(x))}}});
    return r;
}

// Drives the rebuild from a timed routine the way the save component will.
class RebuildDriver : public Component {
public:
    // Filled by the test before Start(); the routine moves it out, so one driver rebuilds one
    // plot.
    PlotData plot;
    PlotRebuilder::Hooks hooks;
    int CountUntilDelay = 0;
    std::vector<std::pair<std::string, int64_t>> createdAt; // name, frame
    int64_t finishedAt = -1;

    void Start() { StartRoutine(Rebuild()); }

private:
    Routine Rebuild() {
        hooks.created = [this](GameObject& g) {
            createdAt.emplace_back(g.Name(), device().GetTime().frameCount);
        };
        // Lives in the routine's own frame, so it lasts through the waits between frames.
        PlotRebuilder rebuilder(device(), std::move(plot), hooks, &CountUntilDelay);
        co_await rebuilder.RunOverFrames();
        finishedAt = device().GetTime().frameCount;
    }
};

class PlotRebuild : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceOptions options;
        options.dataDir = dir_.Path();
        options.echoLog = false;
        options.logToDataFolder = false;
        options.seed = 1;
        device_ = std::make_unique<Device>(options);
        // Both templates carry a PotProbe and the savedWithPlot flag; a record whose template
        // lacks the flag is skipped.
        for (const char* name : {"Crate", "Car"})
            device_->Content().RegisterTemplate(
                name, [](GameObject& root) { root.AddComponent<PotProbe>(); }, {.savedWithPlot = true});
        // The component belongs to an object of this device, so driver_ has to be set anew
        // whenever SetUp() runs again and replaces the device.
        driver_ = device_->CreateObject("PlotSaveSystem")->AddComponent<RebuildDriver>();
        device_->Step(0.02f);
    }

    // Steps frames until the rebuild is over; returns how many frames after the start it ended.
    int64_t RunRebuild() {
        int64_t start = device_->GetTime().frameCount;
        driver_->Start();
        // The cap of 20 frames turns a rebuild that does not end into a failed check instead of a
        // hang.
        for (int i = 0; i < 20 && driver_->finishedAt < 0; ++i)
            device_->Step(0.02f);
        EXPECT_GE(driver_->finishedAt, 0);
        // 0 means that the frame count had not moved on: the work fitted in the frame it was
        // started in.
        return driver_->finishedAt - start;
    }

    test::TempDir dir_;
    std::unique_ptr<Device> device_;
    RebuildDriver* driver_ = nullptr;
};

// The thirtieth record brings on the wait even if nothing follows, so 30 records end one frame
// later than 29, and 60 end in frame 2 though the last was made in frame 1. The counter starts
// again at each wait: 31 records leave it at 1.
TEST_F(PlotRebuild, ThirtyRecordsFillOneFrameAndTheThirtyFirstTakesTheNext) {
    struct Case {
        int records;
        int64_t framesUntilDone;
        size_t inFirstFrame;
    } cases[] = {{1, 0, 1}, {29, 0, 29}, {30, 1, 30}, {31, 1, 30}, {60, 2, 30}, {61, 2, 30}};
    for (const auto& c : cases) {
        // googletest has run this once already; each case needs a new device and a driver with an
        // empty list and finishedAt back at -1.
        SetUp();
        for (int i = 0; i < c.records; ++i)
            driver_->plot.savedObjects.push_back(Record("Crate", float(-i)));
        int64_t frames = RunRebuild();
        EXPECT_EQ(frames, c.framesUntilDone) << c.records << " records";
        ASSERT_EQ(driver_->createdAt.size(), size_t(c.records));
        int64_t first = driver_->createdAt.front().second;
        size_t inFirst = 0;
        for (const auto& [name, frame] : driver_->createdAt) {
            inFirst += frame == first;
            // The last of 61 records has index 60 and may come at most 60 / 30 = 2 frames after
            // the first.
            EXPECT_LE(frame - first, (c.records - 1) / 30);
        }
        EXPECT_EQ(inFirst, c.inFirstFrame) << c.records << " records";
        EXPECT_EQ(driver_->CountUntilDelay, c.records % 30);
    }
}

TEST_F(PlotRebuild, MissingTemplatesCountTowardTheThirtyButCreateNothing) {
    // 31 records, ten of which name no template: still two frames of work.
    for (int i = 0; i < 31; ++i)
        driver_->plot.savedObjects.push_back(Record(i % 3 == 1 ? "Gone" : "Crate", float(-i)));
    EXPECT_EQ(RunRebuild(), 1);
    EXPECT_EQ(driver_->createdAt.size(), 21u);
    // Record 30 is a Crate and falls in the second frame. If the ten missing ones were not
    // counted, all 21 objects would come in one.
    EXPECT_EQ(driver_->createdAt.back().second - driver_->createdAt.front().second, 1);
    EXPECT_EQ(device_->GetLog().Count("no object template named \"Gone\""), 1u) << "logged once per name";
}

TEST_F(PlotRebuild, RecordsNamingATemplateThatIsNotSavedWithThePlotAreSkippedAndLogged) {
    // A player and a panel exist as templates, but no save holds them: a file that names them
    // is damaged or forged, and they must not appear in the world.
    int playersBuilt = 0;
    device_->Content().RegisterTemplate("Player", [&](GameObject&) { ++playersBuilt; });
    device_->Content().RegisterTemplate("ItemPanel", [](GameObject& root) { root.AddComponent<PotProbe>(); });
    for (int i = 0; i < 6; ++i)
        driver_->plot.savedObjects.push_back(Record(i % 3 == 0 ? "Player" : i % 3 == 1 ? "ItemPanel" : "Crate", float(-i)));
    RunRebuild();
    ASSERT_EQ(driver_->createdAt.size(), 2u);
    EXPECT_EQ(driver_->createdAt[0].first, "Crate(Clone)");
    EXPECT_EQ(playersBuilt, 0);
    // The item panel has a PotProbe too, so a panel that was built without being reported would
    // raise this above the two crates.
    EXPECT_TRUE(device_->FindObjectsOfType<PotProbe>(true).size() == 2u) << "no panel was built";
    EXPECT_EQ(device_->GetLog().Count("the template \"Player\" is not saved with the plot"), 1u);
    EXPECT_EQ(device_->GetLog().Count("the template \"ItemPanel\" is not saved with the plot"), 1u);
}

TEST_F(PlotRebuild, LargerXIsCreatedFirstEqualXInFileOrder) {
    PlotData plot;
    for (float x : {3.0f, 10.0f, -1.0f, 10.0f, 0.0f})
        plot.savedObjects.push_back(Record("Crate", x, x + 100));
    plot.savedObjects[3].prefabName = "Car";
    // Indices into the file order: both tens (1 before 3), then 3, 0 and -1. The second ten is
    // named Car so that the tie can be checked on the objects too.
    EXPECT_EQ(PlotRebuilder::CreationOrder(plot), (std::vector<size_t>{1, 3, 0, 4, 2}));

    PlotRebuilder rebuilder(*device_, plot);
    EXPECT_FALSE(rebuilder.RunBatch());
    std::vector<float> xs;
    for (const auto& ref : rebuilder.Created())
        xs.push_back(ref->transform().Position().x);
    EXPECT_EQ(xs, (std::vector<float>{10, 10, 3, 0, -1}));
    EXPECT_EQ(rebuilder.Created()[1]->Name(), "Car(Clone)");
}

TEST_F(PlotRebuild, ObjectsAreSpawnedTenBelowThenMovedAndReleasedExceptVehicles) {
    PlotData plot;
    plot.savedObjects.push_back(Record("Crate", 5, 2));
    plot.savedObjects.push_back(Record("Car", 4, 3));
    std::vector<Vector3> spawnedAt;
    std::vector<int> fruitAtSpawn;
    std::vector<std::string> released;
    PlotRebuilder::Hooks hooks;
    hooks.spawn = [&](GameObject& g) {
        spawnedAt.push_back(g.transform().Position());
        fruitAtSpawn.push_back(g.GetComponent<PotProbe>()->FruitID);
    };
    hooks.staysKinematic = [](GameObject& g) { return g.Name() == "Car(Clone)"; };
    hooks.releaseBody = [&](GameObject& g) { released.push_back(g.Name()); };
    PlotRebuilder rebuilder(*device_, plot, hooks);
    EXPECT_FALSE(rebuilder.RunBatch());
    // The y of each record less 10: 2 gives -8 and 3 gives -7.
    EXPECT_EQ(spawnedAt, (std::vector<Vector3>{{5, -8, 0}, {4, -7, 0}}));
    // 3 is what a PotProbe holds before the records' 5 and 4 are written to it.
    EXPECT_EQ(fruitAtSpawn, (std::vector<int>{3, 3})) << "spawned before the fields are restored";
    EXPECT_EQ(rebuilder.Created()[0]->transform().Position(), Vector3(5, 2, 0));
    EXPECT_EQ(rebuilder.Created()[0]->GetComponent<PotProbe>()->FruitID, 5);

    device_->Destroy(rebuilder.Created()[0].Get());
    device_->Step(0.02f);
    rebuilder.ReleaseAll();
    EXPECT_TRUE(released.empty()) << "the destroyed crate is passed over, the car stays kinematic";
    // The same plot with the crate alive shows that the empty list above came from the destroyed
    // object, and that a living crate is released.
    PlotRebuilder again(*device_, plot, hooks);
    again.RunBatch();
    again.ReleaseAll();
    EXPECT_EQ(released, (std::vector<std::string>{"Crate(Clone)"}));
}

TEST_F(PlotRebuild, ATimeBudgetEndsTheBatchEarlyButEveryFrameHandlesARecord) {
    // A clock that each created record moves on by its cost; the batch sizes follow from it.
    struct Case {
        double costMs, budgetMs;
        int records;
        std::vector<size_t> batches;
    } cases[] = {
        {1, 4, 10, {4, 4, 2}},      // the fourth record spends the budget
        {0, 4, 61, {30, 30, 1}},    // cheap records: still at most 30
        {10, 4, 3, {1, 1, 1}},      // one record over the budget still goes through
        {1, 0, 35, {30, 5}},        // no budget: the count alone
        {2.5, 4, 4, {2, 2}},
    };
    for (const auto& c : cases) {
        double now = 0;
        PlotRebuilder::Hooks hooks;
        hooks.created = [&](GameObject&) { now += c.costMs; };
        PlotData plot;
        for (int i = 0; i < c.records; ++i)
            plot.savedObjects.push_back(Record("Crate", float(-i)));
        int count = 0;
        PlotRebuilder rebuilder(*device_, plot, hooks, &count);
        rebuilder.SetFrameBudget(c.budgetMs, [&] { return now; });
        std::vector<size_t> batches;
        for (bool more = true; more;) {
            size_t before = rebuilder.Handled();
            more = rebuilder.RunBatch();
            batches.push_back(rebuilder.Handled() - before);
            if (more) {
                EXPECT_EQ(count, 0) << "a batch cut short starts the next frame's count afresh";
            }
        }
        if (batches.back() == 0) batches.pop_back(); // the frame of waiting after the 30th
        EXPECT_EQ(batches, c.batches) << c.costMs << " ms a record, budget " << c.budgetMs;
        EXPECT_EQ(rebuilder.Created().size(), size_t(c.records));
    }
}

// A batch is charged its making time plus the noted follow-up per record times the records made.
// In the third case 0.25 + 0.25 gives 0.5 ms a record, so after the first single record eight fill
// 4 ms and one remains.
TEST_F(PlotRebuild, TheWorkABatchLeavesForLaterCountsTowardTheNextBatchsBudget) {
    // Each record costs costMs to make; after each batch the follow-up (its physics) is noted as
    // followUpMs per record of that batch. The first batch, before anything was measured, is one.
    struct Case {
        double costMs, followUpMs, budgetMs;
        bool counted;
        std::vector<size_t> batches;
    } cases[] = {
        {0.5, 0.5, 4, true, {1, 4, 4, 1}},     // 0.5 + 0.5 a record: four fill 4 ms
        {0.5, 3.5, 4, true, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, // one record is over the budget already
        {0.25, 0.25, 4, true, {1, 8, 1}},
        {0.5, 0.5, 4, false, {8, 2}},          // not counted: the making alone fills the budget
        {0.0, 0.0, 4, true, {1, 9}},           // nothing to count: the 30 or the records end it
    };
    for (const auto& c : cases) {
        double now = 0;
        PlotRebuilder::Hooks hooks;
        hooks.created = [&](GameObject&) { now += c.costMs; };
        PlotData plot;
        for (int i = 0; i < 10; ++i)
            plot.savedObjects.push_back(Record("Crate", float(-i)));
        PlotRebuilder rebuilder(*device_, plot, hooks);
        rebuilder.SetFrameBudget(c.budgetMs, [&] { return now; });
        // Counting is opt-in: without it the noted follow-up does not change the batch sizes, and
        // the first batch is not held to one record.
        if (c.counted) rebuilder.CountFollowUp();
        std::vector<size_t> batches;
        for (bool more = true; more;) {
            size_t before = rebuilder.Handled();
            more = rebuilder.RunBatch();
            size_t made = rebuilder.Handled() - before;
            batches.push_back(made);
            // Takes the total for the batch just run, which the rebuilder divides by that batch's
            // records, so it has to come after RunBatch().
            rebuilder.NoteFollowUp(c.followUpMs * double(made));
        }
        EXPECT_EQ(batches, c.batches) << c.costMs << " + " << c.followUpMs << " ms a record, counted " << c.counted;
        EXPECT_EQ(rebuilder.Created().size(), 10u);
        if (c.counted) EXPECT_DOUBLE_EQ(rebuilder.FollowUpPerRecordMs(), c.followUpMs);
    }
}

TEST_F(PlotRebuild, TheFollowUpFollowsItsMeasuresButOneDisturbedFrameMovesItOnlyHalfway) {
    PlotData plot;
    for (int i = 0; i < 4; ++i)
        plot.savedObjects.push_back(Record("Crate", float(-i)));
    PlotRebuilder rebuilder(*device_, plot);
    rebuilder.SetFrameBudget(4, [] { return 0.0; });
    rebuilder.CountFollowUp();
    rebuilder.NoteFollowUp(5); // before any batch: nothing to divide by
    EXPECT_EQ(rebuilder.FollowUpPerRecordMs(), 0);
    ASSERT_TRUE(rebuilder.RunBatch());
    EXPECT_EQ(rebuilder.Handled(), 1u) << "nothing measured yet: one record";
    rebuilder.NoteFollowUp(1);
    EXPECT_DOUBLE_EQ(rebuilder.FollowUpPerRecordMs(), 1);
    // The first measure was taken whole; this second one moves the value to the midpoint, (1 + 9)
    // / 2 = 5. Both are divided by the one record of the batch.
    rebuilder.NoteFollowUp(9);
    EXPECT_DOUBLE_EQ(rebuilder.FollowUpPerRecordMs(), 5);
    // NaN fails every ordered comparison, so a plain test for values below zero would let it
    // through.
    for (double bad : {-1.0, std::nan("")}) {
        rebuilder.NoteFollowUp(bad);
        EXPECT_DOUBLE_EQ(rebuilder.FollowUpPerRecordMs(), 5) << bad << " is no measure";
    }
}

TEST_F(PlotRebuild, DamagedRotationsComeBackAsNoRotation) {
    PlotData plot;
    plot.savedObjects.push_back(Record("Crate", 1));
    // A quaternion of length zero cannot be normalised into a rotation.
    plot.savedObjects[0].rotation = {0, 0, 0, 0};
    PlotRebuilder rebuilder(*device_, plot);
    rebuilder.RunBatch();
    EXPECT_EQ(rebuilder.Created()[0]->transform().Rotation(), Quaternion::Identity());
}

} // namespace
} // namespace bramble
