/*
 * Runs the relay executable as a child process and checks it from outside, by its startup line,
 * its exit codes and the games it carries. The game tests start it on port 0, read the port it
 * picked from its first output line, and set the endpoint before any device is added. One game
 * uses a single relay, the other puts host and visitor on two relays joined by a Redis registry.
 * The last test runs a table of command lines.
 */
#include "RedisServer.h"
#include "RelayWorld.h"
#include "support/ChildProcess.h"
#include <csignal>

namespace bramble {
namespace {

const std::string kRelayBinary = std::string(BRAMBLE_BINARY_DIR) + "/bin/bramblecrest-relay";

// The relay executable as a child process; its log goes nowhere.
class RelayProcess : public test::ChildProcess {
public:
    explicit RelayProcess(std::vector<std::string> args) : ChildProcess(kRelayBinary, std::move(args), "/dev/null") {}
};

class RelayProcessTest : public RelayWorld {};

TEST_F(RelayProcessTest, RelayExecutableCarriesAGameAndStopsOnSignal) {
    RelayProcess process({"--port", "0", "--bind", "127.0.0.1"});
    ASSERT_TRUE(process.Running()) << kRelayBinary;
    std::string out = process.ReadUntil("\n", 5000);
    const std::string prefix = "RELAY LISTENING ON PORT ";
    // rfind with position 0 can match only at the start, so 0 means the line begins with the
    // prefix. The stoi below then reads up to the newline: "...PORT 40123\n" gives 40123.
    ASSERT_EQ(out.rfind(prefix, 0), 0u) << out;
    int port = std::stoi(out.substr(prefix.size()));
    ASSERT_GT(port, 0);
    endpoint = RelayEndpoint{"127.0.0.1", uint16_t(port)};

    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    NetDevice& v = AddDevice("visitor");
    ASSERT_EQ(Join(v, code), OnlineError::None);
    ASSERT_TRUE(RunUntil([&] { return host.Count(TransportEvent::Kind::Connected) == 1; }));
    v.SendText(kHostPeer, "over a real relay");
    ASSERT_TRUE(RunUntil([&] { return host.Texts().size() == 1; }));
    EXPECT_EQ(host.Texts()[0], "over a real relay");

    // The exit code 0 asks for an orderly end on SIGTERM, with a game still open.
    EXPECT_EQ(process.Stop(SIGTERM), 0);
    ASSERT_TRUE(RunUntil([&] { return v.Count(TransportEvent::Kind::Disconnected, kHostPeer) == 1; }, 8000));
}

// Gives 0 when the announcement does not come, because a fatal gtest assertion cannot be used in a
// function that returns a value. Callers must check for a port above 0.
int ListeningPort(RelayProcess& p) {
    std::string out = p.ReadUntil("\n", 5000);
    const std::string prefix = "RELAY LISTENING ON PORT ";
    if (out.rfind(prefix, 0) != 0) return 0;
    return std::stoi(out.substr(prefix.size()));
}

TEST_F(RelayProcessTest, TwoRelayExecutablesWithARegistryServeAGameEndToEnd) {
    if (!test::RedisServer::Installed())
        GTEST_SKIP() << "redis-server is not installed (scripts/setup.sh installs it)";
    test::RedisServer redis;
    ASSERT_TRUE(redis.Answers());
    const std::string url = "redis://127.0.0.1:" + std::to_string(redis.Port());
    RelayProcess a({"--port", "0", "--registry", url});
    RelayProcess b({"--port", "0", "--registry", url});
    // Both processes are already running here, so their startups overlap instead of adding up.
    const int portA = ListeningPort(a), portB = ListeningPort(b);
    ASSERT_GT(portA, 0);
    ASSERT_GT(portB, 0);

    endpoint = RelayEndpoint{"127.0.0.1", uint16_t(portA)};
    NetDevice& host = AddDevice("host");
    const std::string code = Host(host);
    // The visitor is pointed at b while the host is on a, so the code handed out through a has to
    // work at b, which is what the shared registry is for.
    NetDevice& v = AddDevice("visitor", std::chrono::milliseconds(3000), RelayEndpoint{"127.0.0.1", uint16_t(portB)});
    ASSERT_EQ(Join(v, code), OnlineError::None);
    ASSERT_TRUE(RunUntil([&] { return host.Count(TransportEvent::Kind::Connected) == 1; }));
    v.SendText(kHostPeer, "across the fleet");
    ASSERT_TRUE(RunUntil([&] { return host.Texts().size() == 1; }));
    EXPECT_EQ(host.Texts()[0], "across the fleet");
    EXPECT_EQ(a.Stop(SIGTERM), 0);
    EXPECT_EQ(b.Stop(SIGTERM), 0);
}

// Exit code 2 stands for options refused as written, 1 for options that parse but cannot be bound.
// So port 70000, above 65535, gives 2, while "--bind not-an-address" gives 1.
TEST(RelayCommandLineTest, HelpAndBadOptions) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string stdoutHas;
    };
    for (const auto& c : std::vector<Case>{{{"--help"}, 0, "--bind ADDR"},
                                           {{"--port", "seventy"}, 2, ""},
                                           {{"--port", "70000"}, 2, ""},
                                           {{"--frobnicate"}, 2, ""},
                                           {{"--gather-us", "5000"}, 2, ""},
                                           {{"--spin-us", "5000"}, 2, ""},
                                           {{"--spin-us", "-1"}, 2, ""},
                                           {{"--registry", "http://x:1"}, 2, ""},
                                           {{"--registry", "redis://h:0"}, 2, ""},
                                           {{"--registry", "redis://h:1", "--bind", "0.0.0.0"}, 2, ""},
                                           {{"--advertise", "nowhere"}, 2, ""},
                                           {{"--bind", "not-an-address", "--port", "0"}, 1, ""},
                                           {{"--bind6", "127.0.0.1", "--port", "0"}, 1, ""},
                                           {{"--bind6"}, 2, ""}}) {
        RelayProcess p(c.args);
        ASSERT_TRUE(p.Running());
        std::string out = p.ReadUntil("\x01", 3000); // read until the pipe closes
        // Signal 0 delivers nothing, so the code compared is the process's own. A row needs at
        // least one argument, as args[0] labels a failure.
        EXPECT_EQ(p.Stop(0), c.exitCode) << c.args[0];
        if (!c.stdoutHas.empty()) {
            EXPECT_NE(out.find(c.stdoutHas), std::string::npos) << out;
        }
    }
}

} // namespace
} // namespace bramble
