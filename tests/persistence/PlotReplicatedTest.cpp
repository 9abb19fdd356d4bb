/*
 * Takes one networked slot through the whole save path: capture into a record, write and reload
 * through the store, then rebuild on the same device. The record is checked before it reaches the
 * disk, so a failure there points at capture and a later one at storing or rebuilding. Fields are
 * compared as text in the record and as typed values on the copy.
 */
#include "engine/core/Device.h"
#include "engine/net/NetworkObject.h"
#include "engine/net/NetworkTransform.h"
#include "engine/net/Replicated.h"
#include "persistence/PlotCapture.h"
#include "persistence/PlotRebuilder.h"
#include "persistence/PlotStore.h"
#include "support/TestDevice.h"
#include <gtest/gtest.h>

namespace bramble {
namespace {

// A slot as the game builds it: replicated fields beside plain ones, on an object that also
// carries the engine's network identity and transform.
class SlotProbe : public NetworkedComponent {
public:
    Replicated<int> BoxxedID{this, "BoxxedID", 10000};
    Replicated<FixedString128> cachedmaterialname{this, "cachedmaterialname"};
    bool IsInfiniteSize = false;
    Replicated<bool> Isstoringgold{this, "Isstoringgold"};
    BRAMBLE_FIELDS(SlotProbe, BoxxedID, cachedmaterialname, IsInfiniteSize, Isstoringgold)
    bool SavedWithPlot() const override { return true; }
};

TEST(PlotReplicated, ReplicatedFieldsRoundTripAndNetworkPartsAreNeitherWrittenNorRestored) {
    test::TempDir dir;
    Device device(test::QuietOptions(dir.Path()));
    device.Content().RegisterTemplate("StorageSlot", [](GameObject& root) {
        root.AddComponent<NetworkObject>();
        root.AddComponent<NetworkTransform>();
        root.AddComponent<SlotProbe>();
    }, {.savedWithPlot = true});
    GameObject* slot = device.Instantiate("StorageSlot", Vector3(1, 2, 3), Quaternion::Identity());
    auto* probe = slot->GetComponent<SlotProbe>();
    // The field starts at 10000, so a rebuild that skipped it could not pass for a restored 14.
    ASSERT_TRUE(probe->BoxxedID.Set(14));
    ASSERT_TRUE(probe->cachedmaterialname.Set(FixedString128("Mossy \"green\"")));
    probe->IsInfiniteSize = true;
    ASSERT_TRUE(probe->Isstoringgold.Set(true));
    // Three distances keep the outcomes apart: 99 here, 1 in the record added by hand below, and
    // 10 on a slot fresh from the template.
    slot->GetComponent<NetworkTransform>()->snapDistance = 99;

    SavedObjectData record = CaptureObject(*slot, true);
    ASSERT_EQ(record.scriptsData.size(), 1u);
    EXPECT_EQ(record.scriptsData[0].scriptName, "SlotProbe");
    // The order is that of the BRAMBLE_FIELDS list, with replicated and plain fields mixed and
    // each value held as text.
    std::vector<FieldValue> expected{{"BoxxedID", "14"},
                                     {"cachedmaterialname", "Mossy \"green\""},
                                     {"IsInfiniteSize", "True"},
                                     {"Isstoringgold", "True"}};
    EXPECT_EQ(record.scriptsData[0].fieldValues, expected);

    // A file from elsewhere may still name the network parts; they are skipped.
    record.scriptsData.push_back({"NetworkTransform", {{"snapDistance", "1"}}});
    PlotData plot;
    plot.savedObjects.push_back(record);
    PlotStore store(dir.Path(), device.GetLog());
    store.Load();
    ASSERT_TRUE(store.Save(plot));
    PlotLoadResult loaded = store.Load();
    ASSERT_EQ(loaded.kind, PlotLoadResult::Kind::Objects);

    PlotRebuilder rebuilder(device, std::move(loaded.plot));
    // False means that no records are left: the only one was finished in the first batch.
    EXPECT_FALSE(rebuilder.RunBatch());
    ASSERT_EQ(rebuilder.Created().size(), 1u);
    GameObject* copy = rebuilder.Created()[0].Get();
    auto* p = copy->GetComponent<SlotProbe>();
    EXPECT_EQ(p->BoxxedID.Value(), 14);
    EXPECT_EQ(p->cachedmaterialname.Value().ToString(), "Mossy \"green\"");
    EXPECT_TRUE(p->IsInfiniteSize);
    EXPECT_TRUE(p->Isstoringgold.Value());
    EXPECT_EQ(copy->GetComponent<NetworkTransform>()->snapDistance, 10.0f);
}

} // namespace
} // namespace bramble
