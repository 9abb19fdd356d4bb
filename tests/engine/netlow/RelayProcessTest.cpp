#include "RelayWorld.h"
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bramble {
namespace {

const std::string kRelayBinary = std::string(BRAMBLE_BINARY_DIR) + "/bin/bramblecrest-relay";

// The relay executable as a child process with its stdout on a pipe; killed if a test fails early.
class RelayProcess {
public:
    explicit RelayProcess(std::vector<std::string> args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        args.insert(args.begin(), kRelayBinary);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, kRelayBinary.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }
    ~RelayProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    bool Running() const { return pid_ > 0; }
    // Everything written to stdout until it closes or the time is up.
    std::string ReadUntil(const std::string& marker, int timeoutMs) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (text_.find(marker) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[256];
            ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) break;
            text_.append(buf, size_t(n));
        }
        return text_;
    }
    // Sends the signal and waits for the exit status (-1 when it did not end in time).
    int Stop(int signal, int timeoutMs = 3000) {
        if (signal) kill(pid_, signal);
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
};

class RelayProcessTest : public RelayWorld {};

TEST_F(RelayProcessTest, RelayExecutableCarriesAGameAndStopsOnSignal) {
    RelayProcess process({"--port", "0", "--bind", "127.0.0.1"});
    ASSERT_TRUE(process.Running()) << kRelayBinary;
    std::string out = process.ReadUntil("\n", 5000);
    const std::string prefix = "RELAY LISTENING ON PORT ";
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

    EXPECT_EQ(process.Stop(SIGTERM), 0);
    ASSERT_TRUE(RunUntil([&] { return v.Count(TransportEvent::Kind::Disconnected, kHostPeer) == 1; }, 8000));
}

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
                                           {{"--bind", "not-an-address", "--port", "0"}, 1, ""}}) {
        RelayProcess p(c.args);
        ASSERT_TRUE(p.Running());
        std::string out = p.ReadUntil("\x01", 3000); // read until the pipe closes
        EXPECT_EQ(p.Stop(0), c.exitCode) << c.args[0];
        if (!c.stdoutHas.empty()) {
            EXPECT_NE(out.find(c.stdoutHas), std::string::npos) << out;
        }
    }
}

} // namespace
} // namespace bramble
