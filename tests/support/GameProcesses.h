#pragma once
#include "support/ChildProcess.h"
#include "support/TestDevice.h"
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// A real relay and headless game processes, each with its own data folder, log and state dump,
// for tests of what players on separate devices see of each other.
namespace bramble::test {

inline const std::string kGameProgram = std::string(BRAMBLE_BINARY_DIR) + "/bin/bramblecrest";
inline const std::string kRelayProgram = std::string(BRAMBLE_BINARY_DIR) + "/bin/bramblecrest-relay";

// The join code the host prints as its first line ("JOIN CODE: XXXXXX"), or empty.
inline std::string JoinCodeIn(const std::string& out) {
    const std::string prefix = "JOIN CODE: ";
    if (out.rfind(prefix, 0) != 0 || out.size() < prefix.size() + 7 || out[prefix.size() + 6] != '\n')
        return "";
    std::string code = out.substr(prefix.size(), 6);
    for (char c : code)
        if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)))
            return "";
    return code;
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

template <class F> bool WaitFor(F done, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

inline size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class GameProcessTest : public ::testing::Test {
protected:
    // Starts a relay on a free loopback port.
    void StartRelay() {
        relay = std::make_unique<ChildProcess>(kRelayProgram,
                                               std::vector<std::string>{"--port", "0", "--bind", "127.0.0.1"},
                                               (dir.Path() / "relay.err").string());
        ASSERT_TRUE(relay->Running());
        std::string out = relay->ReadUntil("\n", 5000);
        const std::string prefix = "RELAY LISTENING ON PORT ";
        ASSERT_EQ(out.rfind(prefix, 0), 0u) << out;
        int port = std::atoi(out.c_str() + prefix.size());
        ASSERT_GT(port, 0) << out;
        relayAddress = "127.0.0.1:" + std::to_string(port);
    }
    // runner: a program that runs the game (the game, then its arguments, follow its own).
    std::unique_ptr<ChildProcess> StartGame(const std::string& name, std::vector<std::string> args,
                                            std::vector<std::string> runner = {}) {
        for (const std::string& extra : std::vector<std::string>{
                 "--headless", "--data-dir", (dir.Path() / name).string(), "--dump-state",
                 (dir.Path() / (name + ".json")).string(), "--log", (dir.Path() / (name + ".log")).string()})
            args.push_back(extra);
        std::string program = kGameProgram;
        if (!runner.empty()) {
            program = runner.front();
            args.insert(args.begin(), kGameProgram);
            args.insert(args.begin(), runner.begin() + 1, runner.end());
        }
        auto p = std::make_unique<ChildProcess>(program, args, (dir.Path() / (name + ".err")).string());
        EXPECT_TRUE(p->Running()) << name;
        return p;
    }
    // A visitor that plays the given input script once its player is in the game.
    std::unique_ptr<ChildProcess> StartWalker(const std::string& name, const std::string& code,
                                              const std::string& script) {
        const std::filesystem::path file = dir.Path() / (name + ".input");
        std::ofstream(file) << script;
        return StartGame(name, {"--join", code, "--relay", relayAddress, "--input-script", file.string(),
                                "--input-when-playing"});
    }
    std::string Log(const std::string& name) { return ReadFile(dir.Path() / (name + ".log")); }
    // The device's menu came up a second time: its game ended and it went back.
    bool BackAtTheMenu(const std::string& name) {
        std::string log = Log(name);
        size_t first = log.find("main menu: ready");
        return first != std::string::npos && log.find("main menu: ready", first + 1) != std::string::npos;
    }
    // Asks a running game for a snapshot now and reads it; nothing if none came in time.
    template <class T>
    std::optional<T> SnapshotNow(ChildProcess& game, const std::string& name,
                                 std::optional<T> (*read)(const std::filesystem::path&)) {
        std::filesystem::path file = dir.Path() / (name + ".json");
        std::filesystem::remove(file);
        game.Signal(SIGUSR1);
        std::optional<T> seen;
        WaitFor([&] { return std::filesystem::exists(file) && (seen = read(file)).has_value(); }, 10000);
        return seen;
    }
    // Writes a player's step script and gives the flag files that pace it.
    std::string Script(const std::string& name, const std::string& text) {
        std::filesystem::path file = dir.Path() / (name + ".build");
        std::ofstream(file) << text;
        return file.string();
    }
    std::string Flag(const std::string& name) { return (dir.Path() / name).string(); }
    void Raise(const std::string& name) { std::ofstream(Flag(name)) << "go\n"; }
    // A player who has played before: an empty plot, so no tutorial holds anything back.
    void ReturningPlayer(const std::string& name) {
        std::filesystem::create_directories(dir.Path() / name);
        std::ofstream(dir.Path() / name / "Bramblecrest_Slot1.json") << R"({"savedObjects": []})";
    }

    TempDir dir;
    std::unique_ptr<ChildProcess> relay;
    std::string relayAddress;
};

} // namespace bramble::test
