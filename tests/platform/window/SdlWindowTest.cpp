// The SDL host under the dummy video driver: key table, mouse, text into the dialog, a virtual
// joystick, presentation read back, and no display at all.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/InputDialog.h"
#include "platform/host/BoxView.h"
#include "platform/host/InstanceSocket.h"
#include "platform/host/TextCodec.h"
#include "platform/host/VirtualKeys.h"
#include "platform/host/sdl/SdlHost.h"
#include "tests/platform/host/FontSupport.h"
#include "tests/platform/window/WindowFixture.h"

namespace kestu {
namespace {

void PushKey(SDL_Scancode scancode, bool down, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
}

void PushMouse(Uint8 button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

class SdlWindow : public testing::Test {
protected:
    void SetUp() override {
        previousShutDown_ = SetShutDownRoutine(ThrowShutDownRan);
        // What RegisterMainWindowClass does but the per-user lock, which test programs running
        // side by side would contend for (the lock has a test of its own below).
        ASSERT_NE(RegisterWindowClass(kMainWindowClass, CWindow::SharedWindowProc), 0);
        g_uiFont = host_.CreateFont(UiFontRequest());
        RegisterInputDialogClass(nullptr);
        g_mainWindow = new CMainWindow(nullptr);
        KESTU_REQUIRE(g_mainWindow->IsShown(), "SDL2's dummy video driver");
        InitDisplayMode(g_mainWindow->hwnd);
        CreateScreenBuffers();
        SetFrameRate(30);
    }
    void TearDown() override {
        WindowHandle window = g_mainWindow != nullptr ? g_mainWindow->hwnd : nullptr;
        delete g_mainWindow;
        g_mainWindow = nullptr;
        DestroyWindow(window);
        g_uiFont.reset();
        SetShutDownRoutine(previousShutDown_);
    }

    SdlHost host_;
    ScopedHost scoped_{host_};
    ShutDownRoutine previousShutDown_ = nullptr;
};

TEST_F(SdlWindow, PushedScancodesGiveTheTablesCodes) {
    struct Case {
        SDL_Scancode scancode;
        std::vector<int> codes;  // all down while the key is
    } cases[] = {
        {SDL_SCANCODE_A, {'A'}},
        {SDL_SCANCODE_Z, {'Z'}},
        {SDL_SCANCODE_1, {'1'}},
        {SDL_SCANCODE_0, {'0'}},
        {SDL_SCANCODE_F1, {0x70}},
        {SDL_SCANCODE_F12, {0x7B}},
        {SDL_SCANCODE_F13, {0x7C}},
        {SDL_SCANCODE_F24, {0x87}},
        {SDL_SCANCODE_LCTRL, {0x11, 0xA2}},
        {SDL_SCANCODE_RCTRL, {0x11, 0xA3}},
        {SDL_SCANCODE_LSHIFT, {0x10, 0xA0}},
        {SDL_SCANCODE_RALT, {0x12, 0xA5}},
        {SDL_SCANCODE_KP_0, {0x60}},
        {SDL_SCANCODE_KP_9, {0x69}},
        {SDL_SCANCODE_KP_DIVIDE, {0x6F}},
        {SDL_SCANCODE_KP_ENTER, {0x0D}},
        {SDL_SCANCODE_RETURN, {0x0D}},
        {SDL_SCANCODE_UP, {0x26}},
        {SDL_SCANCODE_PAGEDOWN, {0x22}},
        {SDL_SCANCODE_SEMICOLON, {0xBA}},
        {SDL_SCANCODE_GRAVE, {0xC0}},
        {SDL_SCANCODE_APOSTROPHE, {0xDE}},
        {SDL_SCANCODE_INTERNATIONAL1, {0xE2}},
        {SDL_SCANCODE_INTERNATIONAL4, {0x1C}},
        {SDL_SCANCODE_INTERNATIONAL5, {0x1D}},
    };
    for (const Case& c : cases) {
        PushKey(c.scancode, true);
        PeekAllMessage();
        for (int code : c.codes) {
            EXPECT_EQ(GetKeyStatus(code), KEY_PRESSED) << SDL_GetScancodeName(c.scancode);
        }
        PushKey(c.scancode, false);
        PeekAllMessage();
        for (int code : c.codes) EXPECT_EQ(GetKeyStatus(code), KEY_RELEASED);
        PeekAllMessage();
    }
    // Both Ctrl keys share 0x11: it stays down while either is.
    PushKey(SDL_SCANCODE_LCTRL, true);
    PushKey(SDL_SCANCODE_RCTRL, true);
    PushKey(SDL_SCANCODE_LCTRL, false);
    for (int poll = 0; poll < 3; ++poll) PeekAllMessage();
    EXPECT_EQ(GetKeyStatus(0x11), KEY_HELD);
    EXPECT_EQ(GetKeyStatus(0xA2), KEY_UP);
    EXPECT_EQ(GetKeyStatus(0xA3), KEY_HELD);
}

TEST_F(SdlWindow, MouseButtonsAndAQuickTap) {
    const std::pair<Uint8, int> buttons[] = {
        {SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 4}};
    for (auto [button, code] : buttons) {
        PushMouse(button, true);
        PushMouse(button, false);  // released before the poll: still seen once
        PeekAllMessage();
        EXPECT_EQ(GetKeyStatus(code), KEY_PRESSED) << code;
        PeekAllMessage();
        EXPECT_EQ(GetKeyStatus(code), KEY_RELEASED) << code;
    }
}

TEST_F(SdlWindow, EscapeAndCloseReachTheMainWindow) {
    PushKey(SDL_SCANCODE_ESCAPE, true);
    EXPECT_THROW(PeekAllMessage(), CShutDownHandler);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1) << SDL_GetError();
    EXPECT_THROW(PeekAllMessage(), ShutDownRan);
}

// A look for a quit request while nothing pumps takes nothing: the keys it passes over are
// pressed for the next pump, and each request it sees is still there for the pump to answer.
TEST_F(SdlWindow, AQuitLookSeesEscapeCloseAndQuitAndTakesNothing) {
    PushKey(SDL_SCANCODE_Z, true);
    PushMouse(SDL_BUTTON_LEFT, true);
    EXPECT_FALSE(host_.QuitRequested());
    EXPECT_FALSE(host_.QuitRequested());
    PeekAllMessage();
    EXPECT_EQ(GetKeyStatus('Z'), KEY_PRESSED);
    EXPECT_EQ(GetKeyStatus(vk::kLeftButton), KEY_PRESSED);

    using Kind = Host::Event::Kind;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    struct Case {
        const char* name;
        std::function<void()> push;
        Kind kind;
        int key;
    } cases[] = {
        {"Escape", [] { PushKey(SDL_SCANCODE_ESCAPE, true); }, Kind::KeyDown, vk::kEscape},
        {"close", [&] { SDL_PushEvent(&close); }, Kind::Close, 0},
        {"quit", [&] { SDL_PushEvent(&quit); }, Kind::Close, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.push();
        EXPECT_TRUE(host_.QuitRequested());
        EXPECT_TRUE(host_.QuitRequested());
        Host::Event event;
        ASSERT_TRUE(host_.PollEvent(event));
        EXPECT_EQ(event.kind, c.kind);
        EXPECT_EQ(event.key, c.key);
        EXPECT_FALSE(host_.QuitRequested());
    }
}

// SDL turns SIGTERM into SDL_QUIT at its next pump: the look pumps, so it sees it.
TEST_F(SdlWindow, AQuitLookSeesSigterm) {
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) {
        GTEST_SKIP() << "SDL left SIGTERM alone in this process";
    }
    EXPECT_FALSE(host_.QuitRequested());
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_TRUE(host_.QuitRequested());
    EXPECT_THROW(PeekAllMessage(), ShutDownRan);
}

TEST_F(SdlWindow, AltEnterSwitchesFullScreenAndBack) {
    for (bool expected : {true, false}) {
        PushKey(SDL_SCANCODE_LALT, true, KMOD_LALT);
        PushKey(SDL_SCANCODE_RETURN, true, KMOD_LALT);
        PushKey(SDL_SCANCODE_RETURN, false, KMOD_LALT);
        PushKey(SDL_SCANCODE_LALT, false);
        PeekAllMessage();
        EXPECT_EQ(IsFullscreen(), expected);
    }
}

TEST_F(SdlWindow, TypedTextReachesTheDialog) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "あいう\xF0\x9F\x98\x80");  // the emoji has no CP932 form
    SDL_PushEvent(&text);
    PushKey(SDL_SCANCODE_RETURN, true);
    CInputDialog dialog(nullptr, g_mainWindow, "t", 0);
    CString result;
    EXPECT_TRUE(dialog.DoModal("p", &result));
    EXPECT_STREQ(result.text, Cp932Literal("あいう").c_str());
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(SdlWindow, TheFrameReadBackAfterAFlipEqualsTheScreen) {
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) g_screen->pixels[y * 640 + x] = (x * 0x010203 + y) & 0xFFFFFF;
    }
    FlipScreen();
    std::vector<uint32_t> shown;
    ASSERT_TRUE(host_.ReadBackFrame(shown));
    ASSERT_EQ(shown.size(), 640u * 480);
    EXPECT_EQ(std::memcmp(shown.data(), g_screen->pixels, shown.size() * 4), 0);
}

// A virtual pad of six axes and 32 buttons, opened as the start-up opens the first pad, by a
// host of its own (a host opens its pad once). As a game controller its axes 4 and 5 are
// triggers, which rest at -32768; its other axes, and every axis of a pad of no known type,
// rest in the middle.
class VirtualPad {
public:
    explicit VirtualPad(SDL_JoystickType type) {
        // The dummy window never has the focus, and SDL drops pad input of unfocused programs.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        device_ = SDL_JoystickAttachVirtual(type, JOY_AXIS_COUNT, 32, 0);
        EXPECT_GE(device_, 0) << SDL_GetError();
        InitJoystick();
        pad_ = SDL_JoystickOpen(device_);
        EXPECT_NE(pad_, nullptr) << SDL_GetError();
    }
    ~VirtualPad() {
        if (pad_ != nullptr) SDL_JoystickClose(pad_);
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool Opened() const { return pad_ != nullptr; }
    void Axis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(pad_, axis, value); }
    void Button(int button, bool down) {
        SDL_JoystickSetVirtualButton(pad_, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    void Detach() {
        SDL_JoystickClose(pad_);
        SDL_JoystickDetachVirtual(device_);
        pad_ = nullptr;
        device_ = -1;
    }

private:
    int device_ = -1;
    SDL_Joystick* pad_ = nullptr;
    SdlHost host_;
    ScopedHost scoped_{host_};
};

// One reading of one axis: the device's value, the position it reads as, its two flags.
struct AxisRow {
    Sint16 value;
    int position, aboveFlag, belowFlag;
};
// A stick rests in the middle: its thresholds lie at 1/4 and 3/4 of the range.
const std::vector<AxisRow> kStickRows = {
    {0, 32768, 0, 0},     {32767, 65535, 1, 0},  {-32768, 0, 0, 1},     {16383, 49151, 0, 0},
    {16384, 49152, 1, 0}, {-16385, 16383, 0, 0}, {-16386, 16382, 0, 1}, {0, 32768, 0, 0}};
// A trigger reads from the middle at rest to the top when pulled all the way.
const std::vector<AxisRow> kTriggerRows = {
    {-32768, 32768, 0, 0}, {-16384, 40959, 0, 0}, {0, 49151, 0, 0},     {1, 49152, 1, 0},
    {16384, 57343, 1, 0},  {32767, 65535, 1, 0},  {-32768, 32768, 0, 0}};

TEST_F(SdlWindow, AVirtualPadsAxesReadAgainstWhereTheyRest) {
    struct Pad {
        const char* name;
        SDL_JoystickType type;
        const std::vector<AxisRow>* rows[JOY_AXIS_COUNT];
    } pads[] = {
        {"a game controller, its triggers on axes 4 and 5",
         SDL_JOYSTICK_TYPE_GAMECONTROLLER,
         {&kStickRows, &kStickRows, &kStickRows, &kStickRows, &kTriggerRows, &kTriggerRows}},
        {"a pad whose axes all rest in the middle",
         SDL_JOYSTICK_TYPE_UNKNOWN,
         {&kStickRows, &kStickRows, &kStickRows, &kStickRows, &kStickRows, &kStickRows}},
    };
    for (const Pad& p : pads) {
        SCOPED_TRACE(p.name);
        VirtualPad pad(p.type);
        ASSERT_TRUE(pad.Opened());
        ASSERT_EQ(g_joystickCount, 1);
        // Nobody touches the pad: no flag, every axis in the middle.
        PollInput();
        PollInput();
        for (int flag = 0; flag < JOY_FLAG_COUNT; ++flag) EXPECT_EQ(g_joyNow[flag], 0) << flag;
        for (int a = 0; a < JOY_AXIS_COUNT; ++a) EXPECT_EQ(GetJoyAxisValue(a), 32768) << a;
        for (int a = 0; a < JOY_AXIS_COUNT; ++a) {
            for (const AxisRow& row : *p.rows[a]) {
                pad.Axis(a, row.value);
                PollInput();
                EXPECT_EQ(GetJoyAxisValue(a), row.position) << "axis " << a << " " << row.value;
                EXPECT_EQ(g_joyNow[2 * a], row.aboveFlag) << "axis " << a << " " << row.value;
                EXPECT_EQ(g_joyNow[2 * a + 1], row.belowFlag) << "axis " << a << " " << row.value;
                for (int other = 0; other < 2 * JOY_AXIS_COUNT; ++other) {
                    if (other / 2 == a) continue;
                    EXPECT_EQ(g_joyNow[other], 0) << "axis " << a << " flag " << other;
                }
            }
        }
    }
}

TEST_F(SdlWindow, AnActionOnATriggerIsUpAtRestAndPressedOncePerPull) {
    VirtualPad pad(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    ASSERT_TRUE(pad.Opened());
    g_actionButtons[6] = 8;  // command: axis 4 above its high threshold
    g_actionKeys[6] = 0;
    std::vector<int> statuses;
    auto poll = [&](Sint16 value) {
        pad.Axis(4, value);
        PollInput();
        statuses.push_back(GetActionStatus(6));
    };
    for (int i = 0; i < 3; ++i) poll(-32768);
    for (int pull = 0; pull < 2; ++pull) {
        for (Sint16 value : {-10000, 20000, 32767, 32767, 20000, -10000, -32768}) poll(value);
    }
    SetDefaultActionBindings();
    const std::vector<int> expected = {
        KEY_UP, KEY_UP,      KEY_UP,                                               // at rest
        KEY_UP, KEY_PRESSED, KEY_HELD, KEY_HELD, KEY_HELD, KEY_RELEASED, KEY_UP,   // one pull
        KEY_UP, KEY_PRESSED, KEY_HELD, KEY_HELD, KEY_HELD, KEY_RELEASED, KEY_UP};  // and another
    EXPECT_EQ(statuses, expected);
}

TEST_F(SdlWindow, AVirtualPadsButtonsAndItsUnplugging) {
    VirtualPad pad(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    ASSERT_TRUE(pad.Opened());
    for (int b = 0; b < 32; ++b) {
        pad.Button(b, true);
        PollInput();
        for (int flag = 0; flag < JOY_FLAG_COUNT; ++flag) {
            EXPECT_EQ(g_joyNow[flag], flag == JOY_BUTTON_FLAG + b ? 1 : 0) << "button " << b;
        }
        pad.Button(b, false);
    }
    // Unplugged: centred axes and nothing pressed.
    pad.Axis(1, -32768);
    pad.Button(0, true);
    PollInput();
    EXPECT_EQ(GetJoyStatus(3), KEY_PRESSED);
    pad.Detach();
    PollInput();
    for (int flag = 0; flag < JOY_FLAG_COUNT; ++flag) EXPECT_EQ(g_joyNow[flag], 0) << flag;
    for (int a = 0; a < JOY_AXIS_COUNT; ++a) EXPECT_EQ(GetJoyAxisValue(a), 32768);
}

// Sets an environment variable for the scope; a null value unsets it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        if (old != nullptr) saved_ = old;
        hadValue_ = old != nullptr;
        Set(value);
    }
    ~ScopedVariable() { Set(hadValue_ ? saved_.c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    void Set(const char* value) {
        if (value != nullptr) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::string saved_;
    bool hadValue_ = false;
};

TEST(SdlInstanceLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    std::string name = "kestu2-test-lock." + std::to_string(getpid());
    SdlHost first, second;
    EXPECT_TRUE(first.AcquireInstanceLock(name));
    EXPECT_FALSE(second.AcquireInstanceLock(name));
    first.ReleaseInstanceLock();
    EXPECT_TRUE(second.AcquireInstanceLock(name));
}

TEST(SdlInstanceLock, TheDesktopIsTheXServerAndTheWaylandSocket) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* runtime;
        std::string desktop;
    } cases[] = {
        {nullptr, nullptr, nullptr, "x=;wayland="},
        {"", "", "/run/user/1000", "x=;wayland="},
        {":0", nullptr, nullptr, "x=:0;wayland="},
        // The screens of one server are one desktop; "unix" names the local server.
        {":0.1", nullptr, nullptr, "x=:0;wayland="},
        {"unix:0.0", nullptr, nullptr, "x=:0;wayland="},
        {":12", nullptr, nullptr, "x=:12;wayland="},
        {"host.example:3.2", nullptr, nullptr, "x=host.example:3;wayland="},
        {":1", "wayland-0", "/run/user/1000", "x=:1;wayland=/run/user/1000/wayland-0"},
        {nullptr, "/tmp/w/wayland-1", "/run/user/1000", "x=;wayland=/tmp/w/wayland-1"},
        {nullptr, "wayland-0", nullptr, "x=;wayland=wayland-0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SdlHost::DesktopName(c.display, c.wayland, c.runtime), c.desktop)
            << (c.display ? c.display : "(unset)") << " " << (c.wayland ? c.wayland : "(unset)");
    }
}

// A player on another X server leaves this one alone; one on the same server, whatever screen
// or spelling its DISPLAY names, is refused.
TEST(SdlInstanceLock, ThePlayersOfOneDesktopShareTheLockAndOthersDoNot) {
    const std::string name = "kestu2-test-desktops." + std::to_string(getpid());
    ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    ScopedVariable display("DISPLAY", ":5");
    SdlHost first, otherServer, sameServer, sameSpelledOtherwise, noDisplay;
    EXPECT_TRUE(first.AcquireInstanceLock(name));
    display.Set(":6");
    EXPECT_TRUE(otherServer.AcquireInstanceLock(name));
    display.Set(":5.0");
    EXPECT_FALSE(sameServer.AcquireInstanceLock(name));
    display.Set("unix:5");
    EXPECT_FALSE(sameSpelledOtherwise.AcquireInstanceLock(name));
    display.Set(nullptr);
    EXPECT_TRUE(noDisplay.AcquireInstanceLock(name));
    // The first one gone, its desktop is free again.
    first.ReleaseInstanceLock();
    display.Set(":5");
    EXPECT_TRUE(sameServer.AcquireInstanceLock(name));
}

TEST(SdlInstanceLock, ALongNameIsBoundedAndKeptApartFromItsNeighbours) {
    const std::string start(120, 'k');
    const std::string a = InstanceSocketName(start + "a"), b = InstanceSocketName(start + "b");
    EXPECT_EQ(InstanceSocketName("short"), "short");
    EXPECT_EQ(a.size(), 107u);  // the abstract address without its leading NUL
    EXPECT_EQ(b.size(), 107u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, InstanceSocketName(start + "a"));
    // Such names lock as the short ones do.
    int held = -1, second = -1;
    ASSERT_EQ(BindInstanceSocket(start + std::to_string(getpid()), held),
              InstanceSocketAnswer::Held);
    EXPECT_EQ(BindInstanceSocket(start + std::to_string(getpid()), second),
              InstanceSocketAnswer::Taken);
    close(held);
}

TEST(SdlNoDisplay, OpeningTheWindowFailsWithAMessage) {
    const char* saved = std::getenv("SDL_VIDEODRIVER");
    std::string previous = saved != nullptr ? saved : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    {
        SdlHost host;
        ScopedHost scoped(host);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(host.OpenWindow("t"));
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("no display"), std::string::npos) << message;
        // Nothing else breaks: presents and events are quietly nothing.
        uint32_t pixels[640 * 480] = {};
        host.PresentFrame(pixels);
        Host::Event event;
        EXPECT_FALSE(host.PollEvent(event));
        EXPECT_FALSE(host.SetFullscreen(true));
    }
    if (saved != nullptr) {
        setenv("SDL_VIDEODRIVER", previous.c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
}

}  // namespace
}  // namespace kestu
