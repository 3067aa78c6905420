// The window, event and input entries of a host without a display (the interface defaults).
#include <cstring>

#include "platform/host/Host.h"

namespace kestu {

// Answers as a host with nothing attached: opening fails, polls come back empty and keys read as
// up, while the instance lock is granted.
bool Host::OpenWindow(std::string_view title) {
    return false;
}
void Host::CloseWindow() {}
void Host::SetWindowTitle(std::string_view title) {}
void Host::PresentFrame(const uint32_t* pixels) {}
bool Host::SetFullscreen(bool on) {
    // Windowed is the state it is already in, so only full screen is refused.
    return !on;
}
bool Host::IsActive() {
    return true;
}
bool Host::PollEvent(Event& event) {
    return false;
}
bool Host::WaitForEvent(int timeoutMs) {
    // Sleeps the whole timeout, so a caller's wait loop does not spin.
    SleepMs(timeoutMs);
    return false;
}
void Host::SampleKeys(uint8_t keys[256]) {
    std::memset(keys, 0, 256);
}
bool Host::OpenJoystick(JoystickInfo& info) {
    return false;
}
bool Host::ReadJoystick(JoystickReading& reading) {
    return false;
}
void Host::SetTextInput(bool on) {}
bool Host::AcquireInstanceLock(std::string_view name) {
    return true;
}
void Host::ReleaseInstanceLock() {}

}  // namespace kestu
