/*
 * Runs argument lists and temporary config files through the relay's option parser in-process and
 * checks the settings or the error text that come back. No server is started. The optional result
 * tells success from refusal, and the error string has to point at the offending line, option or
 * limit.
 */
#include "relay/RelayCommandLine.h"
#include "support/TestDevice.h"
#include <fstream>
#include <gtest/gtest.h>

namespace bramble {
namespace {

std::optional<RelayCommandLine> Parse(std::vector<std::string> args, std::string& error) {
    // The program name takes the first place, as in a real argv. It goes in before any pointer is
    // taken, because an insert can move the strings.
    args.insert(args.begin(), "bramblecrest-relay");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    return ParseRelayCommandLine(int(argv.size()), argv.data(), error);
}

std::string Write(const test::TempDir& dir, const std::string& name, const std::string& text) {
    std::string path = (dir.Path() / name).string();
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path reaches the parser.
    std::ofstream(path) << text;
    return path;
}

// The installed service reads /etc/bramblecrest/relay.conf: the same settings as the options.
TEST(RelayConfigTest, ConfigFileSetsTheOptionsAndLaterOptionsOverrideIt) {
    test::TempDir dir;
    std::string conf = Write(dir, "relay.conf",
                             "# a comment line\n"
                             "port = 47999\n"
                             "  bind=0.0.0.0   # spaces and a trailing comment\n"
                             "\n"
                             "max-peers = 64\n");
    std::string error;
    auto c = Parse({"--config", conf}, error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->server.port, 47999);
    EXPECT_EQ(c->server.bindAddress, "0.0.0.0");
    EXPECT_EQ(c->server.maxPeers, 64u);

    // Only the port is given again, so 5000 replaces 47999 while the 64 peers from the file stay.
    c = Parse({"--config", conf, "--port", "5000"}, error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->server.port, 5000) << "the command line after --config wins";
    EXPECT_EQ(c->server.maxPeers, 64u);
}

TEST(RelayConfigTest, BadConfigFilesAreRefusedNamingTheLine) {
    test::TempDir dir;
    struct Case {
        std::string text;
        std::string errorHas;
    };
    // Errors in the form of a line are reported by line number, counted from 1; a bad value or an
    // unknown key is reported as the option of that name. A config file may not name another one.
    // The last text is a single comment of 71,680 bytes, so its size alone, over 65,536, gets it
    // refused.
    for (const Case& k : std::vector<Case>{{"port 47810\n", "line 1"},
                                           {"port = 1\nbind =\n", "line 2"},
                                           {"Port$ = 1\n", "line 1"},
                                           {"config = /etc/passwd\n", "line 1"},
                                           {"port = seventy\n", "--port"},
                                           {"frobnicate = 1\n", "--frobnicate"},
                                           {std::string(70 * 1024, '#'), "64 KiB"}}) {
        std::string error;
        EXPECT_FALSE(Parse({"--config", Write(dir, "bad.conf", k.text)}, error)) << k.text;
        EXPECT_NE(error.find(k.errorHas), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(Parse({"--config", (dir.Path() / "missing.conf").string()}, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    // An option that needs a value fails when it is the last argument.
    EXPECT_FALSE(Parse({"--config"}, error));
}

} // namespace
} // namespace bramble
