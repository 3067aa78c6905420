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

#include "platform/InputDialog.h"
#include "platform/host/BoxView.h"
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

TEST_F(SdlWindow, AVirtualJoystickDrivesTheFlagsAndAxes) {
    // The dummy window never has the focus, and SDL drops pad input of unfocused programs.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 32, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    InitJoystick();
    ASSERT_EQ(g_joystickCount, 1);
    SDL_Joystick* pad = SDL_JoystickOpen(device);
    ASSERT_NE(pad, nullptr);
    for (int a = 0; a < JOY_AXIS_COUNT; ++a) {
        struct Case {
            Sint16 value;
            int position, aboveFlag, belowFlag;
        } cases[] = {{32767, 65535, 1, 0},
                     {-32768, 0, 0, 1},
                     {0, 32768, 0, 0},
                     {16383, 49151, 0, 0},
                     {16384, 49152, 1, 0}};
        for (const Case& c : cases) {
            SDL_JoystickSetVirtualAxis(pad, a, c.value);
            PollInput();
            EXPECT_EQ(GetJoyAxisValue(a), c.position) << "axis " << a << " " << c.value;
            EXPECT_EQ(g_joyNow[2 * a], c.aboveFlag) << "axis " << a << " " << c.value;
            EXPECT_EQ(g_joyNow[2 * a + 1], c.belowFlag) << "axis " << a << " " << c.value;
        }
        SDL_JoystickSetVirtualAxis(pad, a, 0);
    }
    for (int b = 0; b < 32; ++b) {
        SDL_JoystickSetVirtualButton(pad, b, SDL_PRESSED);
        PollInput();
        for (int flag = JOY_BUTTON_FLAG; flag < JOY_FLAG_COUNT; ++flag) {
            EXPECT_EQ(g_joyNow[flag], flag == JOY_BUTTON_FLAG + b ? 1 : 0) << "button " << b;
        }
        SDL_JoystickSetVirtualButton(pad, b, SDL_RELEASED);
    }
    // Unplugged: centred axes and nothing pressed.
    SDL_JoystickSetVirtualAxis(pad, 1, -32768);
    SDL_JoystickSetVirtualButton(pad, 0, SDL_PRESSED);
    PollInput();
    EXPECT_EQ(GetJoyStatus(3), KEY_PRESSED);
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(device);
    PollInput();
    for (int flag = 0; flag < JOY_FLAG_COUNT; ++flag) EXPECT_EQ(g_joyNow[flag], 0) << flag;
    for (int a = 0; a < JOY_AXIS_COUNT; ++a) EXPECT_EQ(GetJoyAxisValue(a), 32768);
}

TEST(SdlInstanceLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    std::string name = "kestu2-test-lock." + std::to_string(getpid());
    SdlHost first, second;
    EXPECT_TRUE(first.AcquireInstanceLock(name));
    EXPECT_FALSE(second.AcquireInstanceLock(name));
    first.ReleaseInstanceLock();
    EXPECT_TRUE(second.AcquireInstanceLock(name));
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
