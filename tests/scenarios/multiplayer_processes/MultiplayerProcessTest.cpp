#include "support/GameProcesses.h"
#include "engine/net/relaywire/RelayFrame.h"
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace bramble::test {
namespace {

constexpr const char* kJoined = "[SERVER]:\nA VISITOR HAS JOINED THE SERVER!";

// What a --dump-state file says about the network game.
struct Seen {
    std::string scene;
    std::vector<int> roles;
    size_t rolesWithoutLook = 0; // role components that have no model renderer to dress
    std::vector<std::pair<std::string, std::string>> lines; // text, colour
    std::string error;
    bool ok = false;
};

Seen ReadDump(const std::filesystem::path& p) {
    Seen s;
    auto j = nlohmann::json::parse(ReadFile(p), nullptr, false);
    if (!j.is_object()) return s;
    s.ok = true;
    s.scene = j.value("scene", "");
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
        const nlohmann::json* text = nullptr;
        bool line = false;
        for (const auto& c : o["components"]) {
            std::string type = c.value("type", "");
            if (type == "RoleVisualScript") {
                s.roles.push_back(std::stoi(c["fields"].value("Role", "-1")));
                if (!c["fields"]["playerrenderer"].is_string()) ++s.rolesWithoutLook;
            }
            if (type == "ChatMessage") line = true;
            if (type == "Text") text = &c["fields"];
        }
        if (line && text) s.lines.emplace_back(text->value("text", ""), text->value("color", ""));
        if (o.value("name", "") == "MultiplayerErrorText" && text) s.error = text->value("text", "");
        for (const auto& child : o["children"])
            walk(child);
    };
    for (const auto& o : j["objects"])
        walk(o);
    return s;
}

// The players a --dump-state file shows: where each stands, its role, and whether it is the
// device's own (the only one whose player component runs there).
struct SeenPlayer {
    float x = 0, y = 0, z = 0;
    int role = -1;
    bool own = false;
};

std::optional<std::vector<SeenPlayer>> PlayersIn(const std::filesystem::path& p) {
    auto j = nlohmann::json::parse(ReadFile(p), nullptr, false);
    if (!j.is_object() || j.value("scene", "") != "InGame") return std::nullopt;
    std::vector<SeenPlayer> out;
    for (const auto& o : j["objects"]) {
        if (o.value("tag", "") != "Player") continue;
        SeenPlayer s;
        s.x = o["position"].value("x", 0.0f);
        s.y = o["position"].value("y", 0.0f);
        s.z = o["position"].value("z", 0.0f);
        for (const auto& c : o["components"]) {
            std::string type = c.value("type", "");
            if (type == "RoleVisualScript") s.role = std::stoi(c["fields"].value("Role", "-1"));
            if (type == "PlayerHandler") s.own = c.value("enabled", false);
        }
        out.push_back(s);
    }
    return out;
}

// The structures a --dump-state file shows: template, where the root stands, its paint.
struct SeenStructure {
    std::string name, paint;
    float x = 0, z = 0;
};

std::optional<std::vector<SeenStructure>> StructuresIn(const std::filesystem::path& p) {
    auto j = nlohmann::json::parse(ReadFile(p), nullptr, false);
    if (!j.is_object() || j.value("scene", "") != "InGame") return std::nullopt;
    std::vector<SeenStructure> out;
    for (const auto& o : j["objects"])
        for (const auto& c : o["components"])
            if (c.value("type", "") == "PaintableSurface") {
                SeenStructure s;
                s.name = o.value("name", "");
                s.paint = c["fields"].value("AppliedPaint", "");
                s.x = o["position"].value("x", 0.0f);
                s.z = o["position"].value("z", 0.0f);
                out.push_back(s);
            }
    return out;
}

// The walls standing within a hand's width of (x, z), with their paint.
std::vector<std::string> WallPaintsAt(const std::vector<SeenStructure>& seen, float x, float z) {
    std::vector<std::string> paints;
    for (const SeenStructure& s : seen)
        if (s.name.rfind("WallPlain", 0) == 0 && std::hypot(s.x - x, s.z - z) < 0.1f) paints.push_back(s.paint);
    return paints;
}

float Across(const SeenPlayer& a, const SeenPlayer& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

size_t Count(const Seen& s, const std::string& text, const std::string& colour) {
    size_t n = 0;
    for (const auto& [t, c] : s.lines)
        if (t == text && c == colour) ++n;
    return n;
}

class MultiplayerProcessTest : public GameProcessTest {
protected:
    std::optional<std::vector<SeenPlayer>> PlayersNow(ChildProcess& game, const std::string& name) {
        return SnapshotNow(game, name, &PlayersIn);
    }
    Seen Dump(const std::string& name) { return ReadDump(dir.Path() / (name + ".json")); }
    std::optional<std::vector<SeenStructure>> StructuresNow(ChildProcess& game, const std::string& name) {
        return SnapshotNow(game, name, &StructuresIn);
    }
};

TEST_F(MultiplayerProcessTest, AHostAndTwoVisitorsSeeEachOtherAndChat) {
    StartRelay();
    // The host's line waits for both visitors however slowly the second one starts.
    auto host = StartGame("host", {"--host", "--relay", relayAddress, "--chat", "hello from the host",
                                   "--chat-visitors", "2"});
    std::string out = host->ReadUntil("\n", 10000);
    const std::string code = JoinCodeIn(out);
    ASSERT_FALSE(code.empty()) << out;

    auto v1 = StartGame("v1", {"--join", code, "--relay", relayAddress});
    // The second visitor comes once the first is in, so the first sees its arrival.
    ASSERT_TRUE(WaitFor([&] { return Log("host").find("New Role is 1") != std::string::npos; }, 15000))
        << Log("host") << Log("v1");
    auto v2 = StartGame("v2", {"--join", code, "--relay", relayAddress, "--chat", "hi from a visitor"});

    // Each device has the arrivals it was there for, the host's line and the visitor's line.
    auto lines = [&](const std::string& name) {
        std::string log = Log(name);
        size_t n = 0;
        for (size_t at = log.find("chat: a line in colour code"); at != std::string::npos;
             at = log.find("chat: a line in colour code", at + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return lines("host") >= 4 && lines("v1") >= 4 && lines("v2") >= 3; }, 20000))
        << Log("host") << Log("v1") << Log("v2");
    EXPECT_EQ(Log("host").find("chat: refused"), std::string::npos);

    EXPECT_EQ(v1->Stop(SIGTERM), 0);
    EXPECT_EQ(v2->Stop(SIGTERM), 0);
    EXPECT_EQ(host->Stop(SIGTERM), 0);

    const std::string white = "RGBA(1.000, 1.000, 1.000, 1.000)";
    const std::string green = "RGBA(0.000, 1.000, 0.000, 1.000)";
    const std::string visitorBlue = "RGBA(0.550, 0.850, 1.000, 1.000)";
    EXPECT_NE(Log("host").find("Generated Join Code: " + code), std::string::npos);
    for (const char* name : {"host", "v1", "v2"}) {
        Seen s = Dump(name);
        ASSERT_TRUE(s.ok) << name;
        EXPECT_EQ(s.scene, "InGame") << name;
        EXPECT_EQ(Count(s, kJoined, green), std::string(name) == "v2" ? 1u : 2u) << name;
        EXPECT_EQ(Count(s, "[HOST]:\nhello from the host", white), 1u) << name;
        EXPECT_EQ(Count(s, "[VISITOR]:\nhi from a visitor", visitorBlue), 1u) << name;
        EXPECT_EQ(s.lines.size(), std::string(name) == "v2" ? 3u : 4u) << name;
        EXPECT_EQ(s.rolesWithoutLook, 0u) << name << ": every player's model takes its role's look";
    }
    // The first visitor left first: its dump holds every player, the host's and both visitors'.
    std::vector<int> roles = Dump("v1").roles;
    std::sort(roles.begin(), roles.end());
    EXPECT_EQ(roles, (std::vector<int>{0, 1, 1}));
    // The second may or may not have heard of the first one's leaving yet.
    roles = Dump("v2").roles;
    EXPECT_EQ(std::count(roles.begin(), roles.end(), 0), 1);
    EXPECT_GE(std::count(roles.begin(), roles.end(), 1), 1);
    EXPECT_EQ(std::count_if(roles.begin(), roles.end(), [](int r) { return r != 0 && r != 1; }), 0);
}

TEST_F(MultiplayerProcessTest, WhenTheHostEndsTheGameTheVisitorSavesItsMoneyAndReturnsToTheMenu) {
    StartRelay();
    auto host = StartGame("host", {"--host", "--relay", relayAddress});
    std::string out = host->ReadUntil("\n", 10000);
    const std::string code = JoinCodeIn(out);
    ASSERT_FALSE(code.empty()) << out;
    auto visitor = StartGame("visitor", {"--join", code, "--relay", relayAddress});
    ASSERT_TRUE(WaitFor([&] { return Log("visitor").find("game loaded") != std::string::npos; }, 15000))
        << Log("visitor");
    // The daily quest may already have recorded its first day; the money is not saved yet.
    auto early = nlohmann::json::parse(ReadFile(dir.Path() / "visitor" / "prefs.json"), nullptr, false);
    EXPECT_FALSE(early.is_object() && early.contains("Money"));

    // The host's process ends as closing its window does; its game ends with it.
    EXPECT_EQ(host->Stop(SIGTERM), 0);
    auto menus = [&] { return BackAtTheMenu("visitor"); };
    ASSERT_TRUE(WaitFor(menus, 15000)) << Log("visitor");
    EXPECT_EQ(visitor->Stop(SIGTERM), 0);
    EXPECT_EQ(Dump("visitor").scene, "MainMenu");
    auto prefs = nlohmann::json::parse(ReadFile(dir.Path() / "visitor" / "prefs.json"), nullptr, false);
    ASSERT_TRUE(prefs.is_object()) << "the visitor saved its money on the way out";
    EXPECT_EQ(prefs["Money"].value("string", ""), "20");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "visitor" / "Bramblecrest_Slot1.json"))
        << "a visitor writes no plot";
}

// A visitor's own device moves its player; the host takes the moves from that visitor alone and
// passes them on, so the host and the other visitor see the walker arrive where it walked.
TEST_F(MultiplayerProcessTest, AVisitorWalksAndTheHostAndTheOtherVisitorSeeItArrive) {
    StartRelay();
    auto host = StartGame("host", {"--host", "--relay", relayAddress});
    const std::string code = JoinCodeIn(host->ReadUntil("\n", 10000));
    ASSERT_FALSE(code.empty());
    auto watcher = StartGame("watcher", {"--join", code, "--relay", relayAddress});
    ASSERT_TRUE(WaitFor([&] { return Log("watcher").find("game loaded") != std::string::npos; }, 20000))
        << Log("watcher");
    // Three quarters of a second of W, from the moment the walker's own player is in the game.
    auto walker = StartWalker("walker", code, "0 keydown W\n45 keyup W\n50 end\n");
    ASSERT_TRUE(WaitFor([&] { return Log("walker").find("input script: finished") != std::string::npos; }, 30000))
        << Log("walker");

    // One frame of walking at full speed: how far a view may lag and still be up to date.
    constexpr float kOneUpdate = 10.0f / 60.0f;
    SeenPlayer walked;
    std::optional<std::vector<SeenPlayer>> onHost, onWatcher;
    float hostLag = 1e9f, watcherLag = 1e9f;
    auto nearest = [&](const std::vector<SeenPlayer>& players) {
        float best = 1e9f;
        for (const SeenPlayer& p : players)
            if (p.role == 1) best = std::min(best, Across(p, walked));
        return best;
    };
    // The views are read one after the other; one that has not heard the last move yet is read again.
    WaitFor(
        [&] {
            auto own = PlayersNow(*walker, "walker");
            if (!own) return false;
            for (const SeenPlayer& p : *own)
                if (p.own) walked = p;
            onHost = PlayersNow(*host, "host");
            onWatcher = PlayersNow(*watcher, "watcher");
            if (!onHost || !onWatcher) return false;
            hostLag = nearest(*onHost);
            watcherLag = nearest(*onWatcher);
            return hostLag <= kOneUpdate && watcherLag <= kOneUpdate;
        },
        20000);
    EXPECT_EQ(walked.role, 1) << "the walker's own player is a visitor's";
    EXPECT_GT(std::hypot(walked.x, walked.z), 4.0f) << "the walker left the spawn point";
    EXPECT_LE(hostLag, kOneUpdate) << "the host sees the walker where it walked\n" << Log("host");
    EXPECT_LE(watcherLag, kOneUpdate) << "the other visitor sees the walker where it walked\n" << Log("watcher");
    ASSERT_TRUE(onHost && onWatcher);
    EXPECT_EQ(onHost->size(), 3u);
    EXPECT_EQ(onWatcher->size(), 3u);
    EXPECT_EQ(Log("host").find("no authority over it"), std::string::npos) << Log("host");

    EXPECT_EQ(walker->Stop(SIGTERM), 0);
    EXPECT_EQ(watcher->Stop(SIGTERM), 0);
    EXPECT_EQ(host->Stop(SIGTERM), 0);
}

// The world objects a --dump-state file shows: each meteor's position and stage, and the
// breakable stones by name.
struct SeenWorld {
    std::vector<std::pair<std::array<float, 3>, int>> meteors;
    std::vector<std::string> stones;
};

std::optional<SeenWorld> WorldIn(const std::filesystem::path& p) {
    auto j = nlohmann::json::parse(ReadFile(p), nullptr, false);
    if (!j.is_object() || j.value("scene", "") != "InGame") return std::nullopt;
    SeenWorld w;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
        for (const auto& c : o["components"]) {
            std::string type = c.value("type", "");
            if (type == "MeteorScript1")
                w.meteors.push_back({{o["position"].value("x", 0.0f), o["position"].value("y", 0.0f),
                                      o["position"].value("z", 0.0f)},
                                     std::stoi(c["fields"].value("MeteorStage", "-1"))});
            if (type == "BreakableStoneScript") w.stones.push_back(o.value("name", ""));
        }
        for (const auto& child : o["children"])
            walk(child);
    };
    for (const auto& o : j["objects"])
        walk(o);
    std::sort(w.stones.begin(), w.stones.end());
    return w;
}

// The host calls the meteor down before the visitor arrives: the visitor, joining late, gets the
// falling meteor where the host's is, and the same stones.
TEST_F(MultiplayerProcessTest, AVisitorSeesTheHostsMeteorAndStones) {
    StartRelay();
    // The host has played before: on a first start the tutorial holds the events (and the altar) back.
    ReturningPlayer("host");
    auto host = StartGame("host", {"--host", "--relay", relayAddress, "--meteor"});
    const std::string code = JoinCodeIn(host->ReadUntil("\n", 10000));
    ASSERT_FALSE(code.empty());
    ASSERT_TRUE(WaitFor([&] { return Log("host").find("the meteor is called down") != std::string::npos; }, 20000))
        << Log("host");
    auto visitor = StartGame("visitor", {"--join", code, "--relay", relayAddress});
    ASSERT_TRUE(WaitFor([&] { return Log("visitor").find("game loaded") != std::string::npos; }, 20000))
        << Log("visitor");

    auto snapshot = [&](ChildProcess& game, const std::string& name) { return SnapshotNow(game, name, &WorldIn); };
    std::optional<SeenWorld> onVisitor, onHost;
    WaitFor(
        [&] {
            onVisitor = snapshot(*visitor, "visitor");
            return onVisitor && !onVisitor->meteors.empty();
        },
        15000);
    onHost = snapshot(*host, "host");
    ASSERT_TRUE(onHost && onVisitor);
    ASSERT_EQ(onHost->meteors.size(), 1u) << Log("host");
    ASSERT_EQ(onVisitor->meteors.size(), 1u) << "the visitor sees the host's meteor\n" << Log("visitor");
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(onVisitor->meteors[0].first[size_t(axis)], onHost->meteors[0].first[size_t(axis)], 0.01f);
    EXPECT_EQ(onVisitor->meteors[0].second, onHost->meteors[0].second) << "at the host's stage";
    EXPECT_FALSE(onHost->stones.empty());
    EXPECT_EQ(onVisitor->stones, onHost->stones);

    EXPECT_EQ(visitor->Stop(SIGTERM), 0);
    EXPECT_EQ(host->Stop(SIGTERM), 0);
}

// The host builds, moves and paints through its build mode and panels; a visitor in another
// process sees the wall appear, move and take the paint. The visitor's delete, paint and close
// buttons send their calls, which act on the host's own selection, and the host refuses them.
TEST_F(MultiplayerProcessTest, TheHostBuildsAndAVisitorSeesItButCannotDeleteOrPaintWhatTheHostSelected) {
    StartRelay();
    std::string hostScript = Script("host", "wait-file " + Flag("go") + "\n"
                                            "place 1 20 -2\n"
                                            "wait-file " + Flag("placed-seen") + "\n"
                                            "select 20 -2\n"
                                            "move 22 -2\n"
                                            "wait-file " + Flag("moved-seen") + "\n"
                                            "paint 22 -2 PaintBlue\n"
                                            "select 22 -2\n"
                                            "wait-file " + Flag("end") + "\n");
    std::string visitorScript = Script("visitor", "wait-file " + Flag("forge") + "\n"
                                                  "delete\n"
                                                  "paint 22 -2 PaintRed\n"
                                                  "deselect\n");
    auto host = StartGame("host", {"--host", "--relay", relayAddress, "--build-script", hostScript});
    const std::string code = JoinCodeIn(host->ReadUntil("\n", 10000));
    ASSERT_FALSE(code.empty());
    auto visitor = StartGame("visitor", {"--join", code, "--relay", relayAddress, "--build-script", visitorScript});
    ASSERT_TRUE(WaitFor([&] { return Log("visitor").find("build script: started") != std::string::npos; }, 30000))
        << Log("visitor");

    Raise("go");
    std::optional<std::vector<SeenStructure>> seen;
    auto visitorSees = [&](float x, float z, const std::string& paint) {
        return WaitFor(
            [&] {
                seen = StructuresNow(*visitor, "visitor");
                if (!seen) return false;
                auto here = WallPaintsAt(*seen, x, z);
                return here.size() == 1 && here[0] == paint;
            },
            20000);
    };
    ASSERT_TRUE(visitorSees(20, -2, "")) << "the visitor sees the placed wall\n" << Log("host");
    Raise("placed-seen");
    ASSERT_TRUE(visitorSees(22, -2, "")) << "the visitor sees the wall moved\n" << Log("host");
    EXPECT_TRUE(WallPaintsAt(*seen, 20, -2).empty()) << "and no longer where it stood";
    Raise("moved-seen");
    ASSERT_TRUE(visitorSees(22, -2, "PaintBlue")) << "the visitor sees the paint\n" << Log("host");

    // The host has the wall selected again when the visitor presses delete, paint and close.
    ASSERT_TRUE(WaitFor([&] { return Log("host").find("(select 22 -2) done") != std::string::npos; }, 20000))
        << Log("host");
    Raise("forge");
    ASSERT_TRUE(WaitFor([&] { return Log("visitor").find("build script: finished") != std::string::npos; }, 20000))
        << Log("visitor");
    ASSERT_TRUE(WaitFor([&] { return Occurrences(Log("host"), "refused: it acts on the host's own selection") >= 3; },
                        20000))
        << Log("host");
    for (const char* what : {"delete from client", "paint from client", "deselect from client"})
        EXPECT_NE(Log("host").find(what), std::string::npos) << what;
    auto onHost = StructuresNow(*host, "host");
    ASSERT_TRUE(onHost);
    EXPECT_EQ(WallPaintsAt(*onHost, 22, -2), std::vector<std::string>{"PaintBlue"})
        << "the host's wall stands, unchanged";
    ASSERT_TRUE(visitorSees(22, -2, "PaintBlue"));

    Raise("end");
    EXPECT_EQ(visitor->Stop(SIGTERM), 0);
    EXPECT_EQ(host->Stop(SIGTERM), 0);
}

TEST_F(MultiplayerProcessTest, AnUnknownCodeOrAnUnreachableRelayShowsServerNotFound) {
    StartRelay();
    auto bad = StartGame("bad", {"--join", "ZZZZZZ", "--relay", relayAddress, "--frames", "120"});
    // Nothing answers on the discard port of the loopback address.
    auto nowhere = StartGame("nowhere", {"--join", "ABCDEF", "--relay", "127.0.0.1:9", "--frames", "400"});
    EXPECT_EQ(bad->Stop(0, 15000), 0);
    EXPECT_EQ(nowhere->Stop(0, 20000), 0);
    for (const char* name : {"bad", "nowhere"}) {
        Seen s = Dump(name);
        ASSERT_TRUE(s.ok) << name;
        EXPECT_EQ(s.scene, "MainMenu") << name;
        EXPECT_EQ(s.error, "SERVER NOT FOUND") << name << "\n" << Log(name);
    }
}

// The money a device's prefs file holds ("" when none was saved).
std::string SavedMoney(const std::filesystem::path& dataDir) {
    auto prefs = nlohmann::json::parse(ReadFile(dataDir / "prefs.json"), nullptr, false);
    if (!prefs.is_object() || !prefs.contains("Money")) return "";
    return prefs["Money"].value("string", "");
}

// A host whose network goes away for five seconds (its datagrams dropped in its transport): the
// visitor keeps its game and its player, and what it does meanwhile reaches the host.
TEST_F(MultiplayerProcessTest, AHostsFiveSecondOutageIsSurvivedByItsVisitor) {
    StartRelay();
    auto host = StartGame("host", {"--host", "--relay", relayAddress, "--cut-link", "5"});
    const std::string code = JoinCodeIn(host->ReadUntil("\n", 10000));
    ASSERT_FALSE(code.empty());
    // The visitor walks ten seconds after it is in: during or after the host's outage.
    auto visitor = StartWalker("visitor", code, "600 keydown W\n645 keyup W\n650 end\n");
    ASSERT_TRUE(WaitFor([&] { return Log("visitor").find("game loaded") != std::string::npos; }, 20000))
        << Log("visitor");
    host->Signal(SIGUSR2);
    ASSERT_TRUE(WaitFor([&] { return Log("host").find("the network link is cut for 5 s") != std::string::npos; }, 5000));
    ASSERT_TRUE(WaitFor([&] { return Log("visitor").find("input script: finished") != std::string::npos; }, 40000))
        << Log("visitor");

    SeenPlayer walked;
    std::optional<std::vector<SeenPlayer>> onHost, own;
    float lag = 1e9f;
    WaitFor(
        [&] {
            own = PlayersNow(*visitor, "visitor");
            onHost = PlayersNow(*host, "host");
            if (!own || !onHost) return false;
            for (const SeenPlayer& p : *own)
                if (p.own) walked = p;
            for (const SeenPlayer& p : *onHost)
                if (p.role == 1) lag = std::min(lag, Across(p, walked));
            return lag <= 0.2f;
        },
        20000);
    ASSERT_TRUE(own && onHost);
    EXPECT_EQ(own->size(), 2u) << "the visitor still has the host's player and its own";
    EXPECT_EQ(onHost->size(), 2u) << "the host still has the visitor's player";
    EXPECT_GT(std::hypot(walked.x, walked.z), 4.0f) << "the visitor walked";
    EXPECT_LE(lag, 0.2f) << "the host sees the visitor where it walked\n" << Log("host") << Log("visitor");
    EXPECT_EQ(Log("visitor").find("the connection to the host ended"), std::string::npos) << Log("visitor");
    EXPECT_EQ(Log("host").find("did not come back"), std::string::npos) << Log("host");
    EXPECT_EQ(visitor->Stop(SIGTERM), 0);
    EXPECT_EQ(host->Stop(SIGTERM), 0);
}

// Past the reconnect window the game ends as when the host leaves: the visitor saves its money and
// returns to the menu; the host's game goes on alone and saves when it closes. The relay notices a
// silent host after up to its link time-out and then waits its reconnect window, so the cut is well
// past both: a 30 s cut raced them under load.
TEST_F(MultiplayerProcessTest, AHostsOutagePastTheReconnectWindowEndsTheGameCleanlyForEveryone) {
    static_assert(45'000 > kRelayLinkTimeoutMs + kRelayReconnectWindowMs + 10'000);
    StartRelay();
    auto host = StartGame("host", {"--host", "--relay", relayAddress, "--cut-link", "45"});
    const std::string code = JoinCodeIn(host->ReadUntil("\n", 10000));
    ASSERT_FALSE(code.empty());
    auto visitor = StartGame("visitor", {"--join", code, "--relay", relayAddress});
    ASSERT_TRUE(WaitFor([&] { return Log("visitor").find("game loaded") != std::string::npos; }, 20000))
        << Log("visitor");
    host->Signal(SIGUSR2);
    auto menus = [&] { return BackAtTheMenu("visitor"); };
    ASSERT_TRUE(WaitFor(menus, 60000)) << Log("visitor");
    EXPECT_EQ(SavedMoney(dir.Path() / "visitor"), "20") << "the visitor saved its money on the way out";
    ASSERT_TRUE(WaitFor([&] { return Log("host").find("did not come back in time") != std::string::npos; }, 30000))
        << Log("host");
    EXPECT_EQ(visitor->Stop(SIGTERM), 0);
    EXPECT_EQ(Dump("visitor").scene, "MainMenu");
    EXPECT_EQ(host->Stop(SIGTERM), 0);
    EXPECT_EQ(Dump("host").scene, "InGame") << "the host plays on alone";
    EXPECT_EQ(SavedMoney(dir.Path() / "host"), "20") << "and saves when it closes";
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "host" / "Bramblecrest_Slot1.json"));
}

// Two network namespaces joined by a virtual cable, as two machines on one network: the host
// announces on it and the visitor joins by code with no relay service anywhere.
class TwoMachines {
public:
    TwoMachines() {
        const std::string tag = std::to_string(getpid() % 100000);
        host_ = "bch" + tag;
        visitor_ = "bcv" + tag;
        ok_ = Run("ip netns add " + host_) && Run("ip netns add " + visitor_) &&
              Run("ip link add " + host_ + "a type veth peer name " + visitor_ + "b") &&
              Run("ip link set " + host_ + "a netns " + host_) && Run("ip link set " + visitor_ + "b netns " + visitor_) &&
              Run(In(host_) + "ip addr add 10.213.77.1/24 brd + dev " + host_ + "a") &&
              Run(In(visitor_) + "ip addr add 10.213.77.2/24 brd + dev " + visitor_ + "b") &&
              Run(In(host_) + "ip link set " + host_ + "a up") && Run(In(visitor_) + "ip link set " + visitor_ + "b up") &&
              Run(In(host_) + "ip link set lo up") && Run(In(visitor_) + "ip link set lo up");
    }
    ~TwoMachines() {
        Run("ip netns del " + host_);
        Run("ip netns del " + visitor_);
    }
    bool Ok() const { return ok_; }
    std::vector<std::string> HostRunner() const { return {"/usr/sbin/ip", "netns", "exec", host_}; }
    std::vector<std::string> VisitorRunner() const { return {"/usr/sbin/ip", "netns", "exec", visitor_}; }

private:
    static std::string In(const std::string& ns) { return "ip netns exec " + ns + " "; }
    static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
    std::string host_, visitor_;
    bool ok_ = false;
};

TEST_F(MultiplayerProcessTest, OnOneNetworkAVisitorJoinsByCodeWithoutAnyRelayService) {
    if (geteuid() != 0 || !std::filesystem::exists("/usr/sbin/ip"))
        GTEST_SKIP() << "making network namespaces needs root and iproute2's ip";
    TwoMachines net;
    if (!net.Ok()) GTEST_SKIP() << "network namespaces cannot be made here (no CAP_NET_ADMIN?)";
    // No --relay: the host runs its own relay, bound to all addresses, and announces the game.
    auto host = StartGame("host", {"--host"}, net.HostRunner());
    const std::string code = JoinCodeIn(host->ReadUntil("\n", 15000));
    ASSERT_FALSE(code.empty()) << Log("host");
    // The visitor's configured relay is nowhere: only the announcement can lead it to the game.
    auto visitor = StartGame("visitor", {"--join", code, "--relay", "10.213.77.2:9"}, net.VisitorRunner());
    ASSERT_TRUE(WaitFor([&] { return Log("visitor").find("game loaded") != std::string::npos; }, 30000))
        << Log("visitor") << Log("host");
    EXPECT_NE(Log("visitor").find("on the local network"), std::string::npos) << Log("visitor");
    ASSERT_TRUE(WaitFor([&] { return Log("host").find("New Role is 1") != std::string::npos; }, 15000)) << Log("host");
    auto players = PlayersNow(*visitor, "visitor");
    ASSERT_TRUE(players);
    EXPECT_EQ(players->size(), 2u) << "the visitor sees the host's player and its own";
    // The announcements go to a port of their own, not to the host's relay's datagram port.
    EXPECT_EQ(Log("host").find("forwarded datagram of a bad size"), std::string::npos) << Log("host");
    EXPECT_EQ(visitor->Stop(SIGTERM), 0);
    EXPECT_EQ(host->Stop(SIGTERM), 0);
}

} // namespace
} // namespace bramble::test
