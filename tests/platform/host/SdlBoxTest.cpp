// The SDL host's own box window under the dummy video driver: keys, clicks and its pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/BoxView.h"
#include "platform/host/TextCodec.h"
#include "platform/host/sdl/SdlHost.h"
#include "tests/platform/host/FontSupport.h"

namespace kestu {
namespace {

// These tests open real boxes through SdlHost::ShowBox, which returns only once the box has an
// answer, and feed them synthetic SDL events. The input is therefore arranged beforehand: a frame
// observer pushes it onto SDL's queue when the box hands over its first frame. Run does this for a
// fixed list of events and keeps the frames for pixel checks. The click test installs its own
// observer, because it must read the button's place from the pixels before it can build the event.
constexpr uint32_t kUnfocusedBorder = 0xADADAD;

// Builds the press alone, with no release after it, so the box has to answer on the press. Fields
// not set here stay zero.
SDL_Event KeyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    event.key.keysym.mod = mod;
    return event;
}

// Builds only the release of the left button: the box takes it as a whole click without a press
// before it. The coordinates are pixels of the observed frame.
SDL_Event ClickAt(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    return event;
}

class SdlBoxTest : public testing::Test {
protected:
    void SetUp() override {
        KESTU_REQUIRE(SDL_Init(SDL_INIT_EVENTS) == 0, "SDL2");
        KESTU_REQUIRE(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0, "SDL2's dummy video driver");
        // Set last, so TearDown calls SDL_Quit only when both requirements above were passed.
        ready_ = true;
    }
    void TearDown() override {
        if (ready_) SDL_Quit();
    }

    // Shows a box; once its first frame is on screen, the events are pushed as a user would
    // give them. The frames read back from the window are kept.
    BoxAnswer Run(BoxButtons buttons, std::vector<SDL_Event> events, std::string text = "t") {
        // One test calls Run several times on the same fixture. With old frames left here the size
        // would never be 1 again, the events would not be pushed and the box would go on waiting.
        frames_.clear();
        // Capturing the parameters by reference works because ShowBox calls the observer while Run
        // is still on the stack.
        host_.SetBoxFrameObserver([&](const uint32_t* pixels, int width, int height) {
            frames_.emplace_back(pixels, pixels + static_cast<size_t>(width) * height);
            width_ = width;
            if (frames_.size() == 1) {
                for (SDL_Event& event : events) SDL_PushEvent(&event);
            }
        });
        return host_.ShowBox(Cp932Literal("Kestu II RPG ランタイム"), text, buttons);
    }

    bool ready_ = false;
    SdlHost host_;
    std::vector<std::vector<uint32_t>> frames_;
    int width_ = 0;
};

TEST_F(SdlBoxTest, KeysAnswerAsOnTheOriginalPlatform) {
    struct Case {
        BoxButtons buttons;
        std::vector<SDL_Event> events;
        BoxAnswer answer;
    };
    const Case cases[] = {
        {BoxButtons::Ok, {KeyDown(SDLK_RETURN)}, BoxAnswer::Ok},
        {BoxButtons::Ok, {KeyDown(SDLK_ESCAPE)}, BoxAnswer::Ok},
        {BoxButtons::YesNo, {KeyDown(SDLK_RETURN)}, BoxAnswer::Yes},
        {BoxButtons::YesNo, {KeyDown(SDLK_KP_ENTER)}, BoxAnswer::Yes},
        // Escape does nothing in a Yes/No box: the next key answers.
        {BoxButtons::YesNo, {KeyDown(SDLK_ESCAPE), KeyDown(SDLK_n)}, BoxAnswer::No},
        {BoxButtons::YesNo, {KeyDown(SDLK_y)}, BoxAnswer::Yes},
        {BoxButtons::YesNo, {KeyDown(SDLK_n)}, BoxAnswer::No},
        {BoxButtons::YesNo, {KeyDown(SDLK_TAB), KeyDown(SDLK_RETURN)}, BoxAnswer::No},
        {BoxButtons::YesNo,
         {KeyDown(SDLK_TAB), KeyDown(SDLK_TAB, KMOD_LSHIFT), KeyDown(SDLK_SPACE)},
         BoxAnswer::Yes},
        {BoxButtons::YesNo, {KeyDown(SDLK_RIGHT), KeyDown(SDLK_SPACE)}, BoxAnswer::No},
    };
    for (const Case& c : cases) {
        // c refers into the array itself, so the pointer difference is the index of the case.
        EXPECT_EQ(Run(c.buttons, c.events), c.answer) << "case " << (&c - cases);
    }
}

TEST_F(SdlBoxTest, ClickPressesAButton) {
    // Find the "いいえ" button in the first frame by its border, then click its middle.
    std::vector<SDL_Event> none;
    host_.SetBoxFrameObserver([&](const uint32_t* pixels, int width, int height) {
        // Only the first frame is searched, so one click is pushed however often the box redraws.
        if (frames_.size() > 0) return;
        frames_.emplace_back(pixels, pixels + static_cast<size_t>(width) * height);
        // Starts as an inverted rectangle, so the first matching pixel sets all four edges. A
        // border from x 100 to 170 then gives a click at x 135.
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The focus starts on Yes, so this colour marks the No button.
                if (pixels[y * width + x] != kUnfocusedBorder) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        SDL_Event click = ClickAt((left + right) / 2, (top + bottom) / 2);
        SDL_PushEvent(&click);
    });
    EXPECT_EQ(host_.ShowBox("c", "Quit?", BoxButtons::YesNo), BoxAnswer::No);
}

TEST_F(SdlBoxTest, WindowShowsInkAndTheTextGoesToStderr) {
    KESTU_REQUIRE(CreateFreeTypeFont(UiFontRequest())->HasGlyphs(), "fonts-ipafont-gothic");
    testing::internal::CaptureStderr();
    BoxAnswer answer = Run(BoxButtons::YesNo, {KeyDown(SDLK_y)}, Cp932Literal("保存しますか？"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, BoxAnswer::Yes);
    EXPECT_NE(err.find("Kestu II RPG ランタイム: 保存しますか？\n"), std::string::npos) << err;
    ASSERT_FALSE(frames_.empty());
    int dark = 0, grey = 0, white = 0;
    for (uint32_t p : frames_.front()) {
        // The shift by 16 keeps the top byte, so a pixel counts as neutral only when that byte is
        // zero and red, green and blue are equal.
        bool neutral = (p >> 16) == (p & 0xFF) && ((p >> 8) & 0xFF) == (p & 0xFF);
        white += p == 0xFFFFFF;  // the caption's ink on its strip
        dark += neutral && (p & 0xFF) < 0x50;
        // Greys run from 0x50 to 0xCF; a border pixel of 0xADADAD counts here as well.
        grey += neutral && (p & 0xFF) >= 0x50 && (p & 0xFF) < 0xD0;
    }
    EXPECT_GT(dark, 50);
    EXPECT_GT(grey, 50);
    EXPECT_GT(white, 10);
}

}  // namespace
}  // namespace kestu
