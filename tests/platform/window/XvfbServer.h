// An Xvfb server of a test's own, for the tests on a real display.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace kestu {

// How long the server may take to report its display.
constexpr int kServerStartMs = 20'000;
// How a server is stopped: SIGTERM up to kStopTries times, kStopWaitMs apart, then SIGKILL.
constexpr int kStopTries = 5;
constexpr int kStopWaitMs = 1000;
constexpr int kStopLookMs = 10;

// An Xvfb server of one test alone: -displayfd lets it pick a free display, so runs side by
// side never collide. Stopped by its pid.
class XvfbServer {
public:
    XvfbServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        std::string number;
        pollfd watch{fds[0], POLLIN, 0};
        while (poll(&watch, 1, kServerStartMs) == 1) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XvfbServer() {
        if (pid_ <= 0) return;
        // A server that takes a SIGTERM while it resets (after its last client left) can miss
        // it and wait for clients for ever: asked again each second, and killed at last.
        for (int asked = 0;; ++asked) {
            kill(pid_, asked < kStopTries ? SIGTERM : SIGKILL);
            for (int waited = 0; waited < kStopWaitMs; waited += kStopLookMs) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
                usleep(kStopLookMs * 1000);
            }
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace kestu
