/*
 * Gives GoogleTest cases a fixture that starts child processes, points each game at files in one
 * temporary directory, and parses those files back into plain structs. StartRelay must run before
 * relayAddress is of use, since it fills it from the port the relay prints. StartGame ties a name
 * to a set of files, and Log, Dump and the snapshot calls find them again through the same name. A
 * fresh snapshot is requested by signal and then polled for, which works because the readers
 * answer a missing or half-written file with an empty result instead of throwing.
 */
#pragma once
#include "support/ChildProcess.h"
#include "support/TestDevice.h"
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

// The cross-process harness: a real relay and headless game processes, read through their logs
// and --dump-state snapshots.
namespace bramble::test {


// The join code the host prints as its first line ("JOIN CODE: XXXXXX"), or empty.
inline std::string JoinCodeIn(const std::string& out) {
    const std::string prefix = "JOIN CODE: ";
    // The match is anchored at the start, and the size test comes before the index so the lookup
    // stays in range. With an 11-character prefix the code fills positions 11 to 16 and the
    // newline must be at 17, so "JOIN CODE: AB12CD\n" gives AB12CD, while a line still being
    // received or a longer code gives nothing.
    if (out.rfind(prefix, 0) != 0 || out.size() < prefix.size() + 7 || out[prefix.size() + 6] != '\n')
        return "";
    std::string code = out.substr(prefix.size(), 6);
    // The cast matters because the cctype functions are undefined for negative char values.
    for (char c : code)
        if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)))
            return "";
    return code;
}

inline const std::string kGame = std::string(BRAMBLE_BINARY_DIR) + "/bin/bramblecrest";
inline const std::string kRelay = std::string(BRAMBLE_BINARY_DIR) + "/bin/bramblecrest-relay";
constexpr const char* kJoined = "[SERVER]:\nA VISITOR HAS JOINED THE SERVER!";

// A file that can't be opened reads as an empty string, which the JSON readers below then reject
// as unparsable.
inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls every 50 ms on a steady clock, so changes to the system time don't stretch or cut the
// wait. The condition is tested before the clock, so it runs at least once even with a timeout of
// 0, and once more after the last sleep.
template <class F> bool WaitFor(F done, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// What a --dump-state file says about the network game.
struct Seen {
    std::string scene;
    std::vector<int> roles;
    size_t rolesWithoutLook = 0; // role components that have no model renderer to dress
    std::vector<std::pair<std::string, std::string>> lines; // text, colour
    std::string error;
    // Tells a dump that parsed as a JSON object from a missing or cut-off one, which leaves the
    // other fields at their defaults too.
    bool ok = false;
};

inline Seen ReadDump(const std::filesystem::path& p) {
    Seen s;
    // With exceptions turned off, bad input comes back as a discarded value, which is not an
    // object.
    auto j = nlohmann::json::parse(ReadFile(p), nullptr, false);
    if (!j.is_object()) return s;
    s.ok = true;
    s.scene = j.value("scene", "");
    // Visits the whole object tree, parents before children, so lines keep that order. It is a
    // std::function because the lambda has to call itself.
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
        // Both are gathered over all components first, since the Text may come before or after the
        // ChatMessage that marks the object as a chat line. The pointer refers into j, which
        // outlives the walk.
        const nlohmann::json* text = nullptr;
        bool line = false;
        for (const auto& c : o["components"]) {
            std::string type = c.value("type", "");
            if (type == "RoleVisualScript") {
                // The dump holds field values as strings, so the role is converted here; a missing
                // one becomes -1.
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

inline std::optional<std::vector<SeenPlayer>> PlayersIn(const std::filesystem::path& p) {
    auto j = nlohmann::json::parse(ReadFile(p), nullptr, false);
    // Empty means no usable InGame dump, whereas an empty vector means the scene was there without
    // players. SnapshotNow keeps waiting on the first and accepts the second.
    if (!j.is_object() || j.value("scene", "") != "InGame") return std::nullopt;
    std::vector<SeenPlayer> out;
    // Only top-level objects are looked at, unlike the recursive walk in ReadDump.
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

inline std::optional<std::vector<SeenStructure>> StructuresIn(const std::filesystem::path& p) {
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
inline std::vector<std::string> WallPaintsAt(const std::vector<SeenStructure>& seen, float x, float z) {
    std::vector<std::string> paints;
    // The name is matched as a prefix, so names with a suffix count too. For (2, 3) a wall at
    // (2.05, 3) is included and one at (2.1, 3.1), about 0.14 away, is not. Two walls on one spot
    // give two entries, which lets a test notice duplicates.
    for (const SeenStructure& s : seen)
        if (s.name.rfind("WallPlain", 0) == 0 && std::hypot(s.x - x, s.z - z) < 0.1f) paints.push_back(s.paint);
    return paints;
}

inline size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Distance on the ground plane; a difference in height (y) is ignored.
inline float Across(const SeenPlayer& a, const SeenPlayer& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

inline size_t Count(const Seen& s, const std::string& text, const std::string& colour) {
    size_t n = 0;
    for (const auto& [t, c] : s.lines)
        if (t == text && c == colour) ++n;
    return n;
}

class MultiplayerProcessTest : public ::testing::Test {
protected:
    // Starts a relay on a free loopback port.
    void StartRelay() {
        // Port 0 has the system choose, so test runs side by side don't compete for a fixed
        // number.
        relay = std::make_unique<ChildProcess>(kRelay,
                                               std::vector<std::string>{"--port", "0", "--bind", "127.0.0.1"},
                                               (dir.Path() / "relay.err").string());
        ASSERT_TRUE(relay->Running());
        std::string out = relay->ReadUntil("\n", 5000);
        const std::string prefix = "RELAY LISTENING ON PORT ";
        ASSERT_EQ(out.rfind(prefix, 0), 0u) << out;
        // Text that isn't a number turns into 0, which the next check rejects.
        int port = std::atoi(out.c_str() + prefix.size());
        ASSERT_GT(port, 0) << out;
        relayAddress = "127.0.0.1:" + std::to_string(port);
    }
    std::unique_ptr<ChildProcess> StartGame(const std::string& name, std::vector<std::string> args) {
        for (const std::string& extra : std::vector<std::string>{
                 "--headless", "--data-dir", (dir.Path() / name).string(), "--dump-state",
                 (dir.Path() / (name + ".json")).string(), "--log", (dir.Path() / (name + ".log")).string()})
            args.push_back(extra);
        auto p = std::make_unique<ChildProcess>(kGame, args, (dir.Path() / (name + ".err")).string());
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(p->Running()) << name;
        return p;
    }
    std::string Log(const std::string& name) { return ReadFile(dir.Path() / (name + ".log")); }
    // Asks a running game for a snapshot now and reads its players; nothing if none came in time.
    template <class T>
    std::optional<T> SnapshotNow(ChildProcess& game, const std::string& name,
                                 std::optional<T> (*read)(const std::filesystem::path&)) {
        std::filesystem::path file = dir.Path() / (name + ".json");
        // The old file has to go before the signal, or the wait could end at once on an earlier
        // snapshot.
        std::filesystem::remove(file);
        game.Signal(SIGUSR1);
        std::optional<T> seen;
        // Existence alone isn't enough: the file may be seen while it is still being written, so
        // the reader must also get a value from it. After 10 seconds the result stays empty.
        WaitFor([&] { return std::filesystem::exists(file) && (seen = read(file)).has_value(); }, 10000);
        return seen;
    }
    std::optional<std::vector<SeenPlayer>> PlayersNow(ChildProcess& game, const std::string& name) {
        return SnapshotNow(game, name, &PlayersIn);
    }
    Seen Dump(const std::string& name) { return ReadDump(dir.Path() / (name + ".json")); }
    std::optional<std::vector<SeenStructure>> StructuresNow(ChildProcess& game, const std::string& name) {
        return SnapshotNow(game, name, &StructuresIn);
    }
    // Writes a build script and gives the flag files that pace it.
    std::string Script(const std::string& name, const std::string& text) {
        std::filesystem::path file = dir.Path() / (name + ".build");
        // The temporary stream closes at the end of this statement, so the script is written out
        // before its path is handed on.
        std::ofstream(file) << text;
        return file.string();
    }
    // Only builds the path; the file appears when Raise is called with the same name.
    std::string Flag(const std::string& name) { return (dir.Path() / name).string(); }
    void Raise(const std::string& name) { std::ofstream(Flag(name)) << "go\n"; }

    // Declared first and so destroyed last, after the relay whose error output goes into this
    // directory.
    TempDir dir;
    std::unique_ptr<ChildProcess> relay;
    std::string relayAddress;
};

} // namespace bramble::test
