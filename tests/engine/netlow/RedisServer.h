/*
 * Runs a real redis-server as a child process, so that tests can stop, freeze and restart it. The
 * constructor picks a port and starts the server, and Start returns once a PING is answered or ten
 * seconds have passed. Tests should ask Installed before creating one.
 */
#pragma once
#include "support/ChildProcess.h"
#include <arpa/inet.h>
#include <hiredis/hiredis.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace bramble::test {

// A redis-server of the test's own on 127.0.0.1 and a free port, nothing saved to disk.
class RedisServer {
public:
    static std::string Program() {
        for (const char* p : {"/usr/bin/redis-server", "/usr/local/bin/redis-server"})
            if (access(p, X_OK) == 0) return p;
        // Empty when neither path holds an executable file; Installed relies on this.
        return {};
    }
    static bool Installed() { return !Program().empty(); }

    // The port is chosen once and kept, so clients find a restarted server at the same address.
    RedisServer() : port_(FreePort()) { Start(); }

    // Starts it (again, on the same port) and waits until it answers.
    bool Start() {
        // When restarting, call Kill first: the new process is created before the old one is let
        // go, and both would want the same port.
        process_ = std::make_unique<ChildProcess>(
            Program(),
            std::vector<std::string>{"--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "",
                                     "--appendonly", "no", "--protected-mode", "no"},
            "/dev/null");
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (Answers()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void Kill() {
        if (process_) process_->Stop(SIGKILL);
        // With no process left, Pause and Resume do nothing until the next Start.
        process_.reset();
    }
    // SIGSTOP: the server holds its connections but answers nothing until resumed.
    void Pause() {
        if (process_) process_->Signal(SIGSTOP);
    }
    void Resume() {
        if (process_) process_->Signal(SIGCONT);
    }
    bool Answers() const {
        redisContext* c = redisConnectWithTimeout("127.0.0.1", port_, timeval{0, 200'000});
        bool ok = false;
        if (c && !c->err) {
            auto* r = static_cast<redisReply*>(redisCommand(c, "PING"));
            // PING is answered with a status reply. An error reply, such as while data is loading,
            // does not count as ready.
            ok = r && r->type == REDIS_REPLY_STATUS;
            if (r) freeReplyObject(r);
        }
        // hiredis also returns a context when connecting fails, and that one has to be freed too.
        if (c) redisFree(c);
        return ok;
    }
    uint16_t Port() const { return port_; }

private:
    static uint16_t FreePort() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 makes the system assign a free port, which getsockname reads back. The socket is
        // closed so that the server can bind the port itself.
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        close(fd);
        return ntohs(a.sin_port);
    }

    uint16_t port_;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace bramble::test
