#pragma once
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace bramble::test {

// Makes an X display available for picture tests: the one in $DISPLAY, else a private Xvfb on a
// free display number that lives as long as this object. Available() is false when neither works.
class XServer {
public:
    XServer() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            available_ = true;
            return;
        }
        const char* xvfb = "/usr/bin/Xvfb";
        if (access(xvfb, X_OK) != 0) return;
        for (int n = 140; n < 200 && !available_; ++n) {
            std::string number = std::to_string(n);
            if (std::filesystem::exists(std::string("/tmp/.X").append(number).append("-lock"))) continue;
            std::string display = std::string(":").append(number);
            const char* argv[] = {xvfb,           display.c_str(), "-screen", "0",
                                  "1280x1024x24", "-nolisten",     "tcp",     nullptr};
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
            int rc = posix_spawn(&pid_, xvfb, &fa, nullptr, const_cast<char**>(argv), environ);
            posix_spawn_file_actions_destroy(&fa);
            if (rc != 0) return;
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            for (int i = 0; i < 100; ++i) {
                // Another test may have started a server on the same number a moment earlier; the
                // lock file names the process that won.
                if (std::filesystem::exists(socket) && LockOwner(lock) == pid_) {
                    setenv("DISPLAY", display.c_str(), 1);
                    available_ = true;
                    break;
                }
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) { // it died: display taken, try the next
                    pid_ = 0;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!available_ && pid_) Stop();
        }
    }
    ~XServer() { Stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool Available() const { return available_; }

private:
    static pid_t LockOwner(const std::string& lockFile) {
        std::ifstream in(lockFile);
        long pid = 0;
        in >> pid;
        return pid_t(pid);
    }
    void Stop() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
        unsetenv("DISPLAY");
    }
    pid_t pid_ = 0;
    bool available_ = false;
};

} // namespace bramble::test
