/*
 * Runs a host and one visitor as two devices of one network game and checks what they share and
 * what each keeps for itself: players, money, the plot and its file, and the end of the game. The
 * fixture writes a plot file for each device, starts the game and spawns both players. Each test
 * then waits in BothPlaying before it looks at players, money or structures. Calls that act for
 * one device run inside that device's With, and results are read from its objects, its Prefs or
 * its files.
 */
#include "engine/storage/FileIO.h"
#include "persistence/PlotReader.h"
#include "support/GameScenario.h"
#include "support/ProbeTemplates.h"
#include <fstream>

namespace bramble {
namespace {

namespace fs = std::filesystem;

// SetUp keeps a strict order: devices first, then templates and plot files, then the game start
// and the players. The files must be in place before StartGame, because the host rebuilds its plot
// from its file while loading.
class HostAndVisitor : public ::testing::Test {
protected:
    void SetUp() override {
        net_ = std::make_unique<test::NetworkGame>(dir_.Path());
        host_ = &net_->AddHost();
        visitor_ = &net_->AddVisitor("visitor");
        // Both devices need the templates, as the rebuilt crates and their PotProbeScript are
        // looked up on the visitor too.
        for (test::GameDevice* d : {host_, visitor_})
            d->With([&] { test::RegisterProbeTemplates(d->device()); });
        // The host's plot holds two structures from its earlier games.
        std::ofstream(host_->SaveFile()) << R"({"savedObjects": [
          {"prefabName": "NetCrate", "position": {"x": 14.0, "y": 0.5, "z": 1.0},
           "scriptsData": [{"scriptName": "PotProbeScript", "fieldValues": {"TimesHarvested": "6"}}]},
          {"prefabName": "NetCrate", "position": {"x": 22.0, "y": 0.5, "z": -1.0}}]})";
        // The visitor's device holds a plot of its own from earlier single-player games.
        fs::create_directories(VisitorFile().parent_path());
        // The crate's name differs from those in the host's plot, and the exact text matters: a
        // later test compares this file as a whole string.
        std::ofstream(VisitorFile())
            << "{\n  \"savedObjects\": [\n    {\n      \"prefabName\": \"WoodCrate\"\n    }\n  ]\n}";
        net_->StepAll(3);
        net_->StartGame();
        net_->StepAll(3);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // player missing.
        ASSERT_EQ(net_->SpawnPlayers(), 2);
        net_->StepAll(3);
    }
    // Ends both devices while their folder still exists. host_ and visitor_ point into net_ and
    // must not be used after this.
    void TearDown() override { net_.reset(); }

    fs::path VisitorFile() const { return dir_.Path() / "visitor" / "Bramblecrest_Slot1.json"; }
    // Steps both devices together until each reports GameDoneLoading. The check comes before the
    // step, so a game that is already loaded costs no frame. Running out of frames returns false
    // instead of failing here, which is why callers wrap it in ASSERT_TRUE.
    bool BothPlaying(int maxFrames = 200) {
        for (int i = 0; i < maxFrames; ++i) {
            if (host_->Game() && host_->Game()->GameDoneLoading && visitor_->Game() &&
                visitor_->Game()->GameDoneLoading)
                return true;
            net_->StepAll();
        }
        return false;
    }

    // Declared before net_ because members are destroyed in reverse order, so the folder outlives
    // the devices that write into it.
    test::TempDir dir_;
    std::unique_ptr<test::NetworkGame> net_;
    test::GameDevice* host_ = nullptr;
    test::GameDevice* visitor_ = nullptr;
};

TEST_F(HostAndVisitor, EachDeviceControlsItsOwnPlayerAndKeepsItsOwnMoney) {
    ASSERT_EQ(host_->device().ActiveScene(), "InGame");
    ASSERT_EQ(visitor_->device().ActiveScene(), "InGame");
    ASSERT_TRUE(BothPlaying());
    EXPECT_TRUE(host_->Fetcher()->IsMultiplayer);
    EXPECT_TRUE(visitor_->Fetcher()->IsMultiplayer);
    EXPECT_EQ(visitor_->Fetcher()->manager.Get(), &net_->Manager(1))
        << "the manager carried from the menu is kept";

    PlayerHandler* hostPlayer = host_->Player();
    PlayerHandler* visitorPlayer = visitor_->Player();
    ASSERT_NE(hostPlayer, nullptr);
    ASSERT_NE(visitorPlayer, nullptr);
    EXPECT_EQ(hostPlayer->OwnerClientId(), 0u) << "the host's instance is its own copy";
    EXPECT_EQ(visitorPlayer->OwnerClientId(), net_->Manager(1).LocalClientId());
    EXPECT_EQ(hostPlayer->MultiplayerCode, "K7M2QX");
    EXPECT_TRUE(visitorPlayer->MultiplayerCode.empty());

    // Each device sees the other's player as a remote copy without cameras or screen.
    for (test::GameDevice* d : {host_, visitor_}) {
        // Each device holds its own pair of players, so the two devices have four PlayerHandler
        // objects between them. Comparing with d->Player() picks out the one that device controls.
        auto players = d->device().FindObjectsOfType<PlayerHandler>(true);
        ASSERT_EQ(players.size(), 2u);
        for (PlayerHandler* p : players) {
            if (p == d->Player()) {
                EXPECT_TRUE(p->Enabled());
                EXPECT_TRUE(p->CameraCanvasGameobject->ActiveSelf());
            } else {
                EXPECT_FALSE(p->Enabled());
                EXPECT_FALSE(p->NormalCamera);
                EXPECT_FALSE(p->CameraCanvasGameobject->ActiveSelf());
            }
        }
    }

    EXPECT_EQ(visitorPlayer->MoneyDisplay->text, "20");
    // 20 + 2.5 + 0.5 = 23, shown without decimals. The host's display must stay at 20, as money is
    // not shared between the players.
    visitor_->With([&] {
        visitorPlayer->EarnMoney(2.5);
        visitorPlayer->EarnMoney(0.5);
    });
    EXPECT_EQ(visitorPlayer->MoneyDisplay->text, "23");
    EXPECT_EQ(hostPlayer->MoneyDisplay->text, "20");
}

TEST_F(HostAndVisitor, TheHostRebuildsItsPlotForEveryone) {
    ASSERT_TRUE(BothPlaying());
    EXPECT_EQ(host_->Plot()->instantiatedObjects.size(), 2u);
    auto onVisitor = visitor_->device().FindObjectsOfType<test::PotProbeScript>(true);
    // Just one of the two saved crates has script data in the file, yet both carry the probe, so
    // the component comes with the template and not from the saved data.
    ASSERT_EQ(onVisitor.size(), 2u) << "each rebuilt structure was spawned on the network";
    for (auto* probe : onVisitor) {
        auto* identity = probe->GetComponent<NetworkObject>();
        ASSERT_NE(identity, nullptr);
        EXPECT_TRUE(identity->IsSpawned());
        EXPECT_NEAR(probe->transform().Position().y, 0.5f, 1e-3f) << "in place, not ten units down";
    }
}

TEST_F(HostAndVisitor, OnlyTheHostIsOfferedToUnpackAStructureOnThePlot) {
    ASSERT_TRUE(BothPlaying());
    for (test::GameDevice* d : {host_, visitor_}) {
        d->With([&] {
            GameObject* open = d->device().CreateObject("OpenButton");
            // Starts inactive, so an active button further down can only have been switched on by
            // the game.
            open->SetActive(false);
            d->Player()->Hand()->OpenButton = open;
            d->Player()->Hand()->EquippedItem = PlayerHandler::kBoxedStructure;
            d->Player()->transform().SetPosition({18, 0.2f, 0});
        });
    }
    net_->StepAll(4);
    // Both players stand in the build zone with the same item in hand, so the difference between
    // the two buttons can't come from position or equipment.
    for (test::GameDevice* d : {host_, visitor_})
        EXPECT_TRUE(d->Player()->inBuildZone) << d->device().Name();
    EXPECT_TRUE(host_->Player()->Hand()->OpenButton->ActiveSelf());
    EXPECT_FALSE(visitor_->Player()->Hand()->OpenButton->ActiveSelf());
}

TEST_F(HostAndVisitor, AVisitorsAutosaveWritesOnlyItsMoney) {
    ASSERT_TRUE(BothPlaying());
    const std::string before = *FileIO::ReadAll(VisitorFile());
    EXPECT_TRUE(visitor_->Plot()->instantiatedObjects.empty()) << "a visitor reads no plot file";
    visitor_->With([&] { visitor_->Player()->EarnMoney(3); });

    // 500 steps of 0.25 seconds make 125 seconds of game time, enough for an autosave, as the
    // stored money below shows.
    for (int i = 0; i < 4 * 125; ++i)
        net_->StepAll(1, 0.25f);

    EXPECT_EQ(visitor_->device().Prefs().GetString("Money"), "23");
    EXPECT_EQ(*FileIO::ReadAll(VisitorFile()), before) << "the visitor's own plot file is left alone";
    EXPECT_FALSE(fs::exists(VisitorFile().string() + ".bak"));
    EXPECT_EQ(host_->device().Prefs().GetString("Money"), "20");
    EXPECT_TRUE(fs::exists(host_->SaveFile())) << "the host saves the world";
}

TEST_F(HostAndVisitor, AVisitorWhoseGameEndsKeepsItsMoneyAndLeaves) {
    ASSERT_TRUE(BothPlaying());
    const std::string hostPlot = *FileIO::ReadAll(host_->SaveFile());
    // Earned before the shutdown and not saved by the test, so 24.25 in the Prefs must have been
    // written as part of leaving.
    visitor_->With([&] { visitor_->Player()->EarnMoney(4.25); });
    host_->With([&] { net_->Manager(0).Shutdown(); });
    net_->StepAll(5);
    EXPECT_EQ(visitor_->device().Prefs().GetString("Money"), "24.25");
    EXPECT_EQ(visitor_->device().ActiveScene(), "MainMenu");
    EXPECT_EQ(*FileIO::ReadAll(host_->SaveFile()), hostPlot) << "the visitor's leaving is no host save";
    EXPECT_EQ(host_->device().Prefs().GetString("Money"), "") << "nor does it touch the host's money";
}

TEST_F(HostAndVisitor, TheHostsSaveAndExitSavesTheWorldAndEndsTheGameForEveryone) {
    ASSERT_TRUE(BothPlaying());
    host_->With([&] { host_->Player()->EarnMoney(1); });
    visitor_->With([&] { visitor_->Player()->EarnMoney(2); });
    // SaveAndExit comes after both players have earned, so the host stores 20 + 1 = 21 and the
    // visitor, sent out of the game by the host's exit, stores 20 + 2 = 22.
    host_->With([&] { host_->Player()->SaveAndExit(); });
    net_->StepAll(5);
    // Reading the file back with the game's own reader checks that it parses as a plot, and not
    // merely that it exists.
    PlotReader reader;
    PlotReadResult saved = reader.ReadFile(host_->SaveFile());
    ASSERT_EQ(saved.status, PlotReadStatus::Ok);
    EXPECT_EQ(saved.plot.savedObjects.size(), 2u);
    EXPECT_EQ(host_->device().Prefs().GetString("Money"), "21");
    EXPECT_EQ(visitor_->device().Prefs().GetString("Money"), "22");
    EXPECT_FALSE(net_->HasManager(0)) << "save-and-exit ends the network game on the host";
    EXPECT_FALSE(net_->HasManager(1)) << "and the visitor leaves it";
    EXPECT_EQ(host_->device().ActiveScene(), "MainMenu");
    EXPECT_EQ(visitor_->device().ActiveScene(), "MainMenu");
}

} // namespace
} // namespace bramble
