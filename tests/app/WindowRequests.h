// What a user sends a player's window on an X server: key presses and the window manager's
// close request, as events to the window itself. The X headers stay in the .cpp: their macros
// (None, Bool, Status...) would clash with the test framework's names.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace apptest {

class WindowRequests {
public:
    explicit WindowRequests(const std::string& display);
    ~WindowRequests();
    WindowRequests(const WindowRequests&) = delete;
    WindowRequests& operator=(const WindowRequests&) = delete;

    bool Connected() const { return display_ != nullptr; }
    // The top-level window of that process (its _NET_WM_PID); 0 while it has none.
    unsigned long WindowOf(pid_t pid);
    // Each key (an X keysym name such as "Escape" or "Right") pressed and released, in order.
    void SendKeys(unsigned long window, const std::vector<std::string>& keys);
    // The window manager's close request (WM_DELETE_WINDOW).
    void SendClose(unsigned long window);

private:
    void* display_ = nullptr;  // Display*
    unsigned long time_ = 1;   // the X time of the next event, each one later than the last
};

}  // namespace apptest
