// One player per desktop: with the sample open in a window on one X server, a second player on
// that server is refused with the system's box, and a player on another X server starts and
// plays. Each player is the desktop player itself, on its own copy of the packed sample.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/AppFixture.h"
#include "tests/app/WindowRequests.h"
#include "tests/platform/host/FontSupport.h"
#include "tests/platform/window/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using apptest::ReadFile;
using apptest::StartProcess;
using apptest::WindowRequests;

// Long enough for a start-up under the sanitizers on a busy machine.
constexpr auto kWithin = std::chrono::seconds(90);
const std::string kDoubleLaunch = "二重起動は禁止です。";

// A player of the test's own: its process, its game and its stderr; killed if the test leaves
// it running.
class Player {
public:
    Player(const fs::path& folder, const std::string& name, const std::string& display)
        : game_(folder / name), err_(folder / (name + ".err")) {
        fs::copy(KESTU_SAMPLE_FOLDER, game_, fs::copy_options::recursive);
        // The display alone says which desktop this is: no Wayland socket of the machine's.
        pid_ = StartProcess({KESTU_DESKTOP_PLAYER, "KESTU2KIT_CALL", (game_ / "Main.ks2").string()},
                            {"DISPLAY=" + display, "WAYLAND_DISPLAY="}, folder, "/dev/null", err_);
    }
    ~Player() {
        if (pid_ <= 0 || ended_) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Its first window on the server (the main window, or a box shown before it); 0 when it
    // showed none in time or ended first.
    unsigned long AwaitWindow(WindowRequests& requests) {
        const auto deadline = std::chrono::steady_clock::now() + kWithin;
        while (std::chrono::steady_clock::now() < deadline && !Ended()) {
            if (const unsigned long window = requests.WindowOf(pid_)) return window;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }
    // Its exit status once it ended in time; -1 otherwise.
    int AwaitEnd() {
        const auto deadline = std::chrono::steady_clock::now() + kWithin;
        while (std::chrono::steady_clock::now() < deadline && !Ended()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // A quit request, as SIGTERM makes one: it answers a box and ends a game as a closed
    // window does. (Keys and a close sent to a window that has only just appeared may come
    // before the window takes them.)
    void Quit() { kill(pid_, SIGTERM); }
    std::string Err() const { return ReadFile(err_); }
    const fs::path& Game() const { return game_; }

private:
    bool Ended() {
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return ended_;
    }

    fs::path game_, err_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

TEST(DesktopLock, ASecondPlayerOnTheDesktopIsRefusedAndOneOnAnotherServerPlays) {
    kestu::XvfbServer desktop, another;
    KESTU_REQUIRE(!desktop.Display().empty() && !another.Display().empty(), "Xvfb (package xvfb)");
    WindowRequests onDesktop(desktop.Display()), onAnother(another.Display());
    ASSERT_TRUE(onDesktop.Connected());
    ASSERT_TRUE(onAnother.Connected());
    const fs::path folder =
        fs::temp_directory_path() / ("desktop-lock-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    {
        Player first(folder, "first", desktop.Display());
        ASSERT_NE(first.AwaitWindow(onDesktop), 0u) << first.Err();

        // On the same server: the box, answered, then a failed start that wrote nothing.
        Player second(folder, "second", desktop.Display());
        ASSERT_NE(second.AwaitWindow(onDesktop), 0u) << second.Err();
        EXPECT_NE(second.Err().find(kDoubleLaunch), std::string::npos) << second.Err();
        second.Quit();
        EXPECT_EQ(second.AwaitEnd(), 1) << second.Err();
        EXPECT_FALSE(fs::exists(second.Game() / "Config.dat"));

        // On another server: it plays, and ends in order.
        Player third(folder, "third", another.Display());
        ASSERT_NE(third.AwaitWindow(onAnother), 0u) << third.Err();
        third.Quit();
        EXPECT_EQ(third.AwaitEnd(), 0) << third.Err();
        EXPECT_EQ(third.Err().find(kDoubleLaunch), std::string::npos) << third.Err();
        EXPECT_EQ(ReadFile(third.Game() / "Config.dat").size(), 312u);

        // The first one played on throughout.
        first.Quit();
        EXPECT_EQ(first.AwaitEnd(), 0) << first.Err();
        EXPECT_EQ(first.Err().find(kDoubleLaunch), std::string::npos) << first.Err();
    }
    fs::remove_all(folder);
}

}  // namespace
