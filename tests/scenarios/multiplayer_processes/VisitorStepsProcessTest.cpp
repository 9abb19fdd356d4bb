#include "support/GameProcesses.h"
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

// A visitor's own process walks, presses the interact key and taps buttons through a step script;
// the host's process shows what the visitor did to the shared world.
namespace bramble::test {
namespace {

std::string Field(const nlohmann::json& component, const char* name) {
    const auto& f = component["fields"];
    return f.contains(name) && f[name].is_string() ? f[name].get<std::string>() : "";
}

// What a --dump-state file shows of the world and the players in it.
struct SeenGame {
    // Loose world items by kind: (item id, sub id: the box's structure or the packet's fruit).
    std::map<std::pair<int, int>, int> looseItems;
    double ownMoney = -1;  // this device's own player
    int visitorHat = -1;   // the worn hat of the visitor's player (role 1)
    std::vector<std::string> visitorHatModelsShown;
    std::vector<bool> garageDoors; // each garage's door state
};

std::optional<SeenGame> GameIn(const std::filesystem::path& p) {
    auto j = nlohmann::json::parse(ReadFile(p), nullptr, false);
    if (!j.is_object() || j.value("scene", "") != "InGame") return std::nullopt;
    SeenGame s;
    std::function<void(const nlohmann::json&, bool)> walk = [&](const nlohmann::json& o, bool top) {
        int item = -1, sub = 0;
        bool held = false, own = false, visitor = false;
        for (const auto& c : o["components"]) {
            std::string type = c.value("type", "");
            if (type == "ItemScript") item = std::atoi(Field(c, "ItemID").c_str());
            if (type == "BoxxedStructureScript") sub = std::atoi(Field(c, "StructureID").c_str());
            if (type == "SeedPacketScript") sub = std::atoi(Field(c, "seedfruitID").c_str());
            if (type == "HeldItemFollow") held = true;
            if (type == "GarageDoorScript") s.garageDoors.push_back(Field(c, "IsGarageDoorOpen") == "True");
            if (type == "PlayerHandler" && c.value("enabled", false)) {
                own = true;
                s.ownMoney = std::atof(Field(c, "Money").c_str());
            }
            if (type == "RoleVisualScript") visitor = Field(c, "Role") == "1";
        }
        (void)own;
        if (item >= 0 && top && !held) ++s.looseItems[{item, sub}];
        if (o.value("tag", "") == "Player" && visitor) {
            for (const auto& c : o["components"])
                if (c.value("type", "") == "PlayerHat") s.visitorHat = std::atoi(Field(c, "WornHat").c_str());
            // The hat models that show on this copy of the visitor.
            std::function<void(const nlohmann::json&)> hats = [&](const nlohmann::json& x) {
                if (x.value("name", "") == "Hats")
                    for (const auto& hat : x["children"])
                        if (hat.value("activeInHierarchy", false)) s.visitorHatModelsShown.push_back(hat.value("name", ""));
                for (const auto& child : x["children"])
                    hats(child);
            };
            hats(o);
        }
        for (const auto& child : o["children"])
            walk(child, false);
    };
    for (const auto& o : j["objects"])
        walk(o, true);
    return s;
}

// A step script's run that was refused nothing and found a prompt each time it pressed interact.
bool EveryStepCarriedOut(const std::string& log) {
    return log.find("build script: finished") != std::string::npos && log.find(") refused") == std::string::npos &&
           log.find(") finds no prompt") == std::string::npos;
}

// An int or a string the preferences store holds under a key of a device's data folder.
std::string Pref(const std::filesystem::path& dataDir, const std::string& key) {
    auto j = nlohmann::json::parse(ReadFile(dataDir / "prefs.json"), nullptr, false);
    if (!j.is_object() || !j.contains(key)) return "";
    const auto& v = j[key];
    if (v.contains("int")) return std::to_string(v["int"].get<long long>());
    if (v.contains("string")) return v["string"].get<std::string>();
    return "?";
}

class VisitorStepsProcessTest : public GameProcessTest {
protected:
    std::optional<SeenGame> GameNow(ChildProcess& game, const std::string& name) {
        return SnapshotNow(game, name, &GameIn);
    }
    // Gives a device money it earned before.
    void Savings(const std::string& name, int money) {
        std::filesystem::create_directories(dir.Path() / name);
        std::ofstream(dir.Path() / name / "prefs.json") << nlohmann::json{{"Money", {{"string", std::to_string(money)}}}};
    }
    bool Finished(const std::string& name) { return Log(name).find("build script: finished") != std::string::npos; }
};

// The visitor pays from its own savings; what it bought lies in the host's world once dropped,
// and an offer it cannot afford leaves its money, its hand and the world as they were.
TEST_F(VisitorStepsProcessTest, AVisitorBuysAtTheStoreWithItsOwnMoneyAndTheHostSeesWhatItBought) {
    StartRelay();
    ReturningPlayer("host");
    Savings("visitor", 1000);
    auto host = StartGame("host", {"--host", "--relay", relayAddress});
    const std::string code = JoinCodeIn(host->ReadUntil("\n", 10000));
    ASSERT_FALSE(code.empty());
    // Seeds 10, a boxed structure 25, a crop plot 100, a floor 500: 365 left, short of the 400 seeds.
    const std::string steps = "wait-file " + Flag("go") + "\n"
                              "walk-to StoreClearing 1\n"
                              "walk-to StorePedestal0\n"
                              "interact\n"
                              "press ExitDropButton\n"
                              "walk-to StoreClearing 1\n"
                              "walk-to StorePedestal4\n"
                              "interact\n"
                              "press ExitDropButton\n"
                              "walk-to StoreClearing 1\n"
                              "walk-to StorePedestal7\n"
                              "interact\n"
                              "press ExitDropButton\n"
                              "walk-to StoreClearing 1\n"
                              "walk-to StorePedestal8\n"
                              "interact\n"
                              "walk-to StoreClearing 1\n"
                              "walk-to StorePedestal3\n"
                              "interact\n"
                              "wait 1\n";
    auto visitor = StartGame("visitor", {"--join", code, "--relay", relayAddress, "--build-script", Script("visitor", steps)});
    ASSERT_TRUE(WaitFor([&] { return Log("visitor").find("build script: started") != std::string::npos; }, 30000))
        << Log("visitor");
    auto before = GameNow(*host, "host");
    ASSERT_TRUE(before);
    Raise("go");
    ASSERT_TRUE(WaitFor([&] { return Finished("visitor"); }, 120000)) << Log("visitor");
    EXPECT_TRUE(EveryStepCarriedOut(Log("visitor"))) << Log("visitor");

    auto mine = GameNow(*visitor, "visitor");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->ownMoney, 365) << "the visitor paid 10 + 25 + 100 + 500 and not the 400 it lacked";
    EXPECT_EQ(Pref(dir.Path() / "visitor", "BoughtCropPlots"), "1");
    EXPECT_EQ(Pref(dir.Path() / "visitor", "MaxFloor"), "1") << "the bought floor is the visitor's";

    // The host's world gains the packet, the box and the crop plot, and no other packet or box.
    std::optional<SeenGame> after;
    std::map<std::pair<int, int>, int> gained;
    WaitFor(
        [&] {
            after = GameNow(*host, "host");
            if (!after) return false;
            gained.clear();
            // Wild fruit keeps growing meanwhile; the store sells packets (31) and boxes (14).
            for (auto [kind, n] : after->looseItems) {
                int more = n - (before->looseItems.count(kind) ? before->looseItems.at(kind) : 0);
                if ((kind.first == 31 || kind.first == 14) && more != 0) gained[kind] = more;
            }
            return gained.size() >= 3;
        },
        15000);
    ASSERT_TRUE(after);
    const std::map<std::pair<int, int>, int> bought{{{31, 0}, 1}, {{14, 0}, 1}, {{14, 6}, 1}};
    EXPECT_EQ(gained, bought) << Log("host");
    EXPECT_EQ(after->ownMoney, 20) << "the host's own money is untouched";
    EXPECT_EQ(Pref(dir.Path() / "host", "BoughtCropPlots"), "");
    EXPECT_EQ(Pref(dir.Path() / "host", "MaxFloor"), "");

    EXPECT_EQ(visitor->Stop(SIGTERM), 0);
    EXPECT_EQ(host->Stop(SIGTERM), 0);
}

// A garage the host built: the visitor opens its door through the prompt and puts on a hat from
// the hats menu; the host's process shows the door open and the hat on the visitor's player.
TEST_F(VisitorStepsProcessTest, AVisitorOpensTheHostsGarageAndWearsAHatThatTheHostSees) {
    StartRelay();
    ReturningPlayer("host");
    const std::string hostSteps = "place 20 22 -4\n"
                                  "wait-file " + Flag("end") + "\n";
    auto host = StartGame("host", {"--host", "--relay", relayAddress, "--build-script", Script("host", hostSteps)});
    const std::string code = JoinCodeIn(host->ReadUntil("\n", 10000));
    ASSERT_FALSE(code.empty());
    ASSERT_TRUE(WaitFor([&] { return Log("host").find("(place 20 22 -4) done") != std::string::npos; }, 30000))
        << Log("host");
    const std::string steps = "walk-to GarageDoorFront 0.8\n"
                              "interact\n"
                              "wait 1\n"
                              "press HatsButton\n"
                              "press HatSlot4\n"
                              "press CloseButton\n"
                              "wait 1\n";
    auto visitor = StartGame("visitor", {"--join", code, "--relay", relayAddress, "--build-script", Script("visitor", steps)});
    ASSERT_TRUE(WaitFor([&] { return Finished("visitor"); }, 120000)) << Log("visitor");
    EXPECT_TRUE(EveryStepCarriedOut(Log("visitor"))) << Log("visitor");

    std::optional<SeenGame> onHost, onVisitor;
    WaitFor(
        [&] {
            onHost = GameNow(*host, "host");
            return onHost && onHost->visitorHat == 4 && onHost->garageDoors == std::vector<bool>{true};
        },
        15000);
    ASSERT_TRUE(onHost);
    EXPECT_EQ(onHost->garageDoors, std::vector<bool>{true}) << "the visitor opened the host's garage\n" << Log("host");
    EXPECT_EQ(onHost->visitorHat, 4) << Log("host");
    EXPECT_EQ(onHost->visitorHatModelsShown, std::vector<std::string>{"Cap"}) << "the host sees the cap on the visitor";
    onVisitor = GameNow(*visitor, "visitor");
    ASSERT_TRUE(onVisitor);
    EXPECT_EQ(onVisitor->garageDoors, std::vector<bool>{true});
    EXPECT_EQ(onVisitor->visitorHatModelsShown, std::vector<std::string>{"Cap"});

    Raise("end");
    EXPECT_EQ(visitor->Stop(SIGTERM), 0);
    EXPECT_EQ(host->Stop(SIGTERM), 0);
}

} // namespace
} // namespace bramble::test
