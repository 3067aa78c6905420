// The main window on the headless host: Escape, Alt+Enter, close requests, title, single instance.
#include <gtest/gtest.h>

#include "platform/MessageBox.h"
#include "platform/host/TextCodec.h"
#include "platform/host/VirtualKeys.h"
#include "tests/platform/window/WindowFixture.h"

namespace kestu {
namespace {

using MainWindow = WindowFixture;

// Only queues four events; nothing is handled until the next PeekAllMessage. Return goes up before
// Menu does, so the release that toggles full screen arrives with Alt still down.
void AltEnter(HeadlessHost& host) {
    host.KeyDown(vk::kMenu);
    host.KeyDown(vk::kReturn);
    host.KeyUp(vk::kReturn);
    host.KeyUp(vk::kMenu);
}

TEST_F(MainWindow, OpensTitledWithTheScreenSurfaceAsItsBackBuffer) {
    EXPECT_TRUE(host_.IsWindowOpen());
    EXPECT_EQ(host_.Title(), "Kestu II RPG ランタイム");
    // The screen surface belongs to the window object, so g_screen is usable only while
    // g_mainWindow lives.
    EXPECT_EQ(g_screen, &g_mainWindow->backBuffer);
    EXPECT_TRUE(g_screen->HasSize(640, 480));
    EXPECT_EQ(g_screen->colorKey, kNoColorKey);
    EXPECT_EQ(g_mainWindow->GetInstance(), nullptr);
    // The window takes CP932 bytes while the host reports its title as UTF-8, so this also covers
    // the conversion.
    g_mainWindow->SetWindowText(Cp932Literal("勇者の旅").c_str());
    EXPECT_EQ(host_.Title(), "勇者の旅");
}

TEST_F(MainWindow, EscapeThrowsOutOfThePumpAndTheRestStaysQueued) {
    host_.KeyDown(vk::kEscape);
    AltEnter(host_);
    // The exception leaves the pump at the Escape event, before the four Alt+Enter events behind
    // it are handled, so the mode is still windowed here.
    EXPECT_THROW(PeekAllMessage(), CShutDownHandler);
    EXPECT_FALSE(IsFullscreen());
    PeekAllMessage();
    EXPECT_TRUE(IsFullscreen());
    // The keys were sampled by the poll of the second pump all the same.
    EXPECT_EQ(GetKeyStatus(vk::kEscape), KEY_PRESSED);
}

TEST_F(MainWindow, AltEnterTogglesOnKeyUpAndTwiceIsBackToTheWindow) {
    host_.KeyDown(vk::kMenu);
    host_.KeyDown(vk::kReturn);
    PeekAllMessage();
    EXPECT_FALSE(IsFullscreen());  // key-down alone does nothing
    host_.KeyUp(vk::kReturn);
    host_.KeyUp(vk::kMenu);
    PeekAllMessage();
    EXPECT_TRUE(IsFullscreen());
    EXPECT_TRUE(host_.IsFullscreen());
    AltEnter(host_);
    PeekAllMessage();
    EXPECT_FALSE(IsFullscreen());
    EXPECT_FALSE(host_.IsFullscreen());
}

TEST_F(MainWindow, PlainKeysAndAltSpaceReachNothing) {
    for (int key : {int(vk::kReturn), int('Z'), int(vk::kSpace), int(vk::kF1)}) host_.Tap(key);
    // Menu is never released, so the Space tap below arrives as Alt+Space.
    host_.KeyDown(vk::kMenu);
    host_.Tap(vk::kSpace);
    EXPECT_NO_THROW(PeekAllMessage());
    EXPECT_FALSE(IsFullscreen());
}

TEST_F(MainWindow, ARefusedFullScreenChangesNothing) {
    host_.RefuseFullscreen(true);
    EXPECT_FALSE(SetFullscreen(true));
    EXPECT_FALSE(IsFullscreen());
    AltEnter(host_);
    PeekAllMessage();
    EXPECT_FALSE(IsFullscreen());
    EXPECT_TRUE(SetFullscreen(false));  // nothing to change
    host_.RefuseFullscreen(false);
    EXPECT_TRUE(SetFullscreen(true));
    // Asking for the mode already in place succeeds and does not toggle back.
    EXPECT_TRUE(SetFullscreen(true));
    EXPECT_TRUE(IsFullscreen());
}

TEST_F(MainWindow, ACloseRequestRunsTheShutdown) {
    host_.Close();
    EXPECT_THROW(PeekAllMessage(), ShutDownRan);
}

TEST_F(MainWindow, SendingTheCloseMessageRunsTheShutdown) {
    // The handler runs inside SendMessage, so the exception comes out of this call with no pump.
    EXPECT_THROW(g_mainWindow->SendMessage(WM_CLOSE, 0, 0), ShutDownRan);
}

TEST_F(MainWindow, ASecondPlayerIsRefusedUntilTheFirstLetsGo) {
    HeadlessHost second;
    second.SetBoxSink(nullptr);
    {
        // Registration goes through the current host, so the second one must be in place for its
        // lock attempt to meet the one host_ holds.
        ScopedHost scoped(second);
        EXPECT_EQ(RegisterMainWindowClass(nullptr), 0);
    }
    ASSERT_EQ(second.BoxLines().size(), 1u);
    EXPECT_EQ(second.BoxLines()[0],
              "box \"Kestu II RPG ランタイム\" \"二重起動は禁止です。\" -> OK (unanswered)");
    host_.ReleaseInstanceLock();
    ScopedHost scoped(second);
    EXPECT_NE(RegisterMainWindowClass(nullptr), 0);
}

TEST_F(MainWindow, PaintAndFlipShowTheBackBuffer) {
    Paint(0x123456);
    g_mainWindow->SendMessage(WM_PAINT, 0, 0);
    FlipScreen();
    // WM_PAINT and FlipScreen each present once, and KeptFrame counts presents from 1, so 2 is the
    // flip.
    ASSERT_EQ(host_.PresentCount(), 2);
    const std::vector<uint32_t>* shown = host_.KeptFrame(2);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(HeadlessHost::HashPixels(shown->data()), HeadlessHost::HashPixels(g_screen->pixels));
    // Equal hashes alone would also pass if both buffers were blank. Index 1000 is row 1, column
    // 360 (1000 - 640).
    EXPECT_EQ((*shown)[1000], 0x123456u);
}

}  // namespace
}  // namespace kestu
