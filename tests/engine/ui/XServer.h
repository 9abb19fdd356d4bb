/*
 * Makes sure a test has an X display, by taking the one in the environment or by running Xvfb as a
 * child process. The constructor blocks until the server's socket appears or its tries run out,
 * and the result is kept in ready_.
 */
#pragma once
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace bramble::test {

// Uses the X server named by DISPLAY, or starts a private Xvfb for the test's lifetime.
class XServer {
public:
    XServer() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            ready_ = true;
            return;
        }
        for (int n = 140; n < 200 && !ready_; ++n) {
            if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
            std::string display = ":" + std::to_string(n);
            const char* argv[] = {"Xvfb",         display.c_str(), "-screen", "0",
                                  "1280x1024x24", "-nolisten",     "tcp",     nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (rc != 0) {
                // The pid is unspecified after a failed spawn, and another display number would
                // not help.
                pid_ = 0;
                return;
            }
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            // Polls for at most 100 x 20 ms, about two seconds per display.
            for (int i = 0; i < 100 && !ready_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) break; // lost the race for this display
                ready_ = std::filesystem::exists(socket);
            }
            if (ready_) {
                setenv("DISPLAY", display.c_str(), 1);
                started_ = true;
            } else {
                Stop();
            }
        }
    }
    ~XServer() {
        // Only a DISPLAY set here is removed; an inherited one stays.
        if (started_) unsetenv("DISPLAY");
        Stop();
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Ready() const { return ready_; }

private:
    void Stop() {
        // kill with a pid of 0 or below would signal whole process groups.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        // Reaps the child, so no zombie is left.
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    pid_t pid_ = 0;
    bool ready_ = false;
    bool started_ = false;
};

} // namespace bramble::test
