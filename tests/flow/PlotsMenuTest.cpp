/*
 * Checks the plots page against real backup files in the test's own folder. Two good backups and
 * one broken file are written before the page opens, and the clock is fixed so that the texts of
 * new rows are predictable. Each restore or new plot is then verified twice: in the stored plot
 * and money, and in the rows the page shows.
 */
#include "MenuFixture.h"
#include "engine/core/Log.h"
#include "flow/MainMenuScript.h"
#include "flow/PlotsMenuScript.h"
#include "persistence/MoneyPreference.h"
#include "persistence/PlotStore.h"
#include <fstream>

namespace bramble::test {
namespace {

using namespace std::chrono_literals;

// Plots built with the same count compare equal, so a restored plot can be checked against a fresh
// one.
PlotData Structures(int count) {
    PlotData plot;
    for (int i = 0; i < count; ++i) plot.savedObjects.emplace_back().prefabName = "Fence";
    return plot;
}

class PlotsMenuTest : public MenuFixture {
protected:
    PlotsMenuScript* page() { return Find<PlotsMenuScript>(); }
    // Reads through a new store each time, so the answer comes from disk and not from anything the
    // page remembers.
    PlotData CurrentPlot() {
        PlotStore store(device.Data().Path(), device.GetLog());
        return store.Load().plot;
    }
    // This is midnight UTC, so a backup made at day0 + 10h is listed as 10:00.
    const Clock::TimePoint day0 = std::chrono::system_clock::from_time_t(1740787200); // 2025-03-01
};

TEST_F(PlotsMenuTest, ThePageListsBackupsAndRestoresOneKeepingThePlotItReplaces) {
    {
        PlotStore store(device.Data().Path(), device.GetLog());
        store.Load();
        PlotBackups backups(device.Data().Path(), device.GetLog());
        ASSERT_TRUE(backups.SaveWithBackup(store, Structures(1), 30, day0 + 10h));
        ASSERT_TRUE(backups.SaveWithBackup(store, Structures(6), 250, day0 + 24h + 10h));
        std::ofstream(backups.Folder() / "plot-20250303-090000-000-auto-5.json") << "{ not json";
    }
    // Differs from the 250 in the newest good backup, so the $260 on the set-aside row can only be
    // the current money.
    ASSERT_TRUE(MoneyPreference::Save(device.Prefs(), 260));
    device.GetClock().SetFixed(day0 + 72h);

    PlotsMenuScript* p = page();
    ASSERT_NE(p, nullptr);
    p->ClickPlots();
    EXPECT_TRUE(p->PlotsPage->ActiveSelf());
    EXPECT_FALSE(p->MainButtons->ActiveSelf());
    ASSERT_EQ(p->Shown().size(), 3u);
    EXPECT_EQ(p->RowTexts[0]->text, "2025-03-03 09:00  UNREADABLE (not valid JSON)");
    EXPECT_FALSE(p->RowButtons[0]->ActiveSelf()) << "an unreadable backup offers no restore";
    EXPECT_EQ(p->RowTexts[1]->text, "2025-03-02 10:00  $250  6 structures");
    EXPECT_EQ(p->RowTexts[2]->text, "2025-03-01 10:00  $30  1 structure");
    EXPECT_TRUE(p->RowButtons[2]->ActiveSelf());
    EXPECT_FALSE(p->RowTexts[3]->gameObject().ActiveSelf());

    // Row 2 is the oldest backup, as the newest come first. The plot being replaced is set aside,
    // which raises the count from three to four and puts it in row 0.
    p->ClickRestore(2);
    EXPECT_EQ(CurrentPlot(), Structures(1));
    EXPECT_EQ(MoneyPreference::Load(device.Prefs(), device.GetLog()), 30.0);
    ASSERT_EQ(p->Shown().size(), 4u);
    EXPECT_EQ(p->RowTexts[0]->text, "2025-03-04 00:00 (set aside)  $260  6 structures");

    // Undo: the plot set aside comes back with its money.
    p->ClickRestore(0);
    EXPECT_EQ(CurrentPlot(), Structures(6));
    EXPECT_EQ(MoneyPreference::Load(device.Prefs(), device.GetLog()), 260.0);

    p->ClickNewPlot();
    EXPECT_EQ(CurrentPlot(), PlotData{});
    EXPECT_EQ(MoneyPreference::Load(device.Prefs(), device.GetLog()), MoneyPreference::kDefault);
    EXPECT_EQ(p->RowTexts[0]->text, "2025-03-04 00:00 (set aside)  $260  6 structures");

    p->LeavePlots();
    EXPECT_FALSE(p->PlotsPage->ActiveSelf());
    EXPECT_TRUE(p->MainButtons->ActiveSelf());
}

} // namespace
} // namespace bramble::test
