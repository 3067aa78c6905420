// The SDL host's main window: presentation, full screen, focus and the window events.
#include <SDL.h>

#include <cmath>
#include <cstdio>

#include "platform/host/TextCodec.h"
#include "platform/host/TypedText.h"
#include "platform/host/sdl/SdlHost.h"
#include "platform/host/sdl/SdlKeyTable.h"

namespace kestu {

namespace {

// Keeps the game's last picture and puts it on the window: PresentFrame stores it in lastFrame_,
// and ShowPicture composes it into shown_, uploads that to texture_ and presents it. Opening, a
// full-screen switch and an exposed window redraw from the same stored copy. OpenWindow creates
// window, renderer and texture together, and CloseWindow drops them together. On the input side
// PollEvent takes events through TakeEvent, which keeps queuedQuits_ in step with WatchEvents, and
// translates them into the host's own Event.
constexpr size_t kScreenPixels = static_cast<size_t>(Host::kScreenWidth) * Host::kScreenHeight;

}  // namespace

bool SdlHost::OpenWindow(std::string_view title) {
    if (window_ != nullptr) {
        SetWindowTitle(title);
        return true;
    }
    // This also installs the event watch, so it is in place before the window's first focus
    // events.
    if (!EnsureVideo()) return false;
    std::string utf8 = Cp932ToUtf8Lossy(title);
    window_ = SDL_CreateWindow(utf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth, kScreenHeight, SDL_WINDOW_SHOWN);
    if (window_ == nullptr) {
        std::fprintf(stderr, "kestu2: cannot open the window: %s\n", SDL_GetError());
        return false;
    }
    // Frames are paced by the game's own clock, never by the display.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // Without flags SDL prefers an accelerated renderer; software is the fallback. The vsync hint
    // is read on creation, so it has to be set before this.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ != nullptr) {
        SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
        // This format has 32 bits a pixel with the top byte unused, which matches the 0x00RRGGBB
        // values of the frames.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     kScreenWidth, kScreenHeight);
    }
    // Covers a missing renderer as well, since texture_ is then still null.
    if (texture_ == nullptr) {
        std::fprintf(stderr, "kestu2: cannot show pictures in the window: %s\n", SDL_GetError());
        CloseWindow();
        return false;
    }
    // The game asks for typed text only in the input-string dialog.
    SDL_StopTextInput();
    active_ = true;
    // A black picture of full size; with an empty lastFrame_ ShowPicture would return without
    // painting.
    lastFrame_.assign(kScreenPixels, 0);
    ShowPicture();
    return true;
}

// The order matters: destroying a renderer frees its textures, so the texture has to go first. The
// null checks let this serve a half-opened window and repeated calls.
void SdlHost::CloseWindow() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

void SdlHost::SetWindowTitle(std::string_view title) {
    if (window_ != nullptr) SDL_SetWindowTitle(window_, Cp932ToUtf8Lossy(title).c_str());
}

void SdlHost::ShowPicture() {
    if (texture_ == nullptr || lastFrame_.size() != kScreenPixels) return;
    shown_.resize(kScreenPixels);
    ComposeFrame(lastFrame_.data(), shown_.data());
    // The pitch is in bytes: 640 pixels of 4 bytes make 2560.
    SDL_UpdateTexture(texture_, nullptr, shown_.data(), kScreenWidth * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Clears the whole target, so the letterbox bars in full screen turn black too.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void SdlHost::PresentFrame(const uint32_t* pixels) {
    if (window_ == nullptr) return;
    // A vector may not be assigned from a range of its own elements, so passing lastFrame_'s own
    // data only redraws. Otherwise pixels must hold 640 * 480 = 307200 values.
    if (pixels != lastFrame_.data()) lastFrame_.assign(pixels, pixels + kScreenPixels);
    ShowPicture();
}

bool SdlHost::ReadBackFrame(std::vector<uint32_t>& pixels) {
    if (texture_ == nullptr) return false;
    // Drawn anew because the back buffer's content is undefined after a present; for the same
    // reason the read comes before SDL_RenderPresent.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    pixels.assign(kScreenPixels, 0);
    SDL_Rect all{0, 0, kScreenWidth, kScreenHeight};
    if (SDL_RenderReadPixels(renderer_, &all, SDL_PIXELFORMAT_RGB888, pixels.data(),
                             kScreenWidth * 4) != 0) {
        return false;
    }
    // The unused top byte may come back as anything: 0xFF102030 becomes 0x00102030.
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    SDL_RenderPresent(renderer_);
    return true;
}

void SdlHost::GetCursorPosition(int& x, int& y) {
    int windowX = 0, windowY = 0;
    SDL_GetMouseState(&windowX, &windowY);
    if (renderer_ == nullptr) {
        x = windowX;
        y = windowY;
        return;
    }
    // The renderer's logical size is the picture: this undoes the full-screen scaling and
    // the letterbox.
    float pictureX = 0, pictureY = 0;
    // On a 1920x1080 screen the scale is 2.25 and each side bar 240 wide, so window x 960 becomes
    // (960 - 240) / 2.25 = 320.
    SDL_RenderWindowToLogical(renderer_, windowX, windowY, &pictureX, &pictureY);
    // Floor keeps the bars outside the picture: -0.4 becomes -1, where a bare cast would give 0,
    // the first column.
    x = static_cast<int>(std::floor(pictureX));
    y = static_cast<int>(std::floor(pictureY));
}

bool SdlHost::SetFullscreen(bool on) {
    // With no window, only a request for "off" is already met.
    if (window_ == nullptr) return !on;
    // The flag includes the bit of SDL_WINDOW_FULLSCREEN, so either kind of full screen counts as
    // on.
    bool isOn = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (isOn == on) return true;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        return false;
    }
    if (!on) {
        SDL_SetWindowSize(window_, kScreenWidth, kScreenHeight);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    ShowPicture();
    return true;
}

void SdlHost::SetTextInput(bool on) {
    if (!videoReady_) return;
    if (on) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

bool SdlHost::QuitRequested() {
    if (!videoReady_) return false;
    SDL_PumpEvents();
    return queuedQuits_ > 0;
}

bool SdlHost::TakeEvent(SDL_Event& event, int timeoutMs) {
    // SDL_WaitEventTimeout pumps by itself, SDL_PeepEvents does not: with a timeout of 0 the
    // caller must have pumped.
    const bool taken =
        timeoutMs > 0 ? SDL_WaitEventTimeout(&event, timeoutMs) != 0
                      : SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
    // The check against 0 covers a quit request the watch never counted, such as one queued before
    // it was installed.
    if (taken && IsQuitRequest(event) && queuedQuits_ > 0) --queuedQuits_;
    return taken;
}

bool SdlHost::WaitForEvent(int timeoutMs) {
    if (!videoReady_) {
        SleepMs(timeoutMs);
        return false;
    }
    // With a null event SDL leaves the event in the queue, so queuedQuits_ needs no change here.
    return SDL_WaitEventTimeout(nullptr, timeoutMs) != 0;
}

bool SdlHost::PollEvent(Event& event) {
    if (!videoReady_) return false;
    SDL_Event e;
    // Taken without a wait (SDL_PeepEvents) rather than by SDL_PollEvent: the latter stops at a
    // marker of the previous loop, so after a throw left events queued, the next look would
    // miss them.
    bool pumped = false;
    for (;;) {
        if (!TakeEvent(e, 0)) {
            // The queue is pumped at most once a call; a second empty look ends it.
            if (pumped) return false;
            SDL_PumpEvents();
            pumped = true;
            continue;
        }
        event = Event{};
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                SdlKeyCodes codes = KeyCodesOfScancode(e.key.keysym.scancode);
                // Leaves only the switch: the loop goes on to the next event, as for every event
                // that yields nothing.
                if (codes.generic == 0) break;
                event.kind = e.type == SDL_KEYDOWN ? Event::Kind::KeyDown : Event::Kind::KeyUp;
                event.key = codes.generic;
                // The modifiers come from the event, so they are those at the key press, not those
                // held now.
                event.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
                event.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
                return true;
            }
            case SDL_TEXTINPUT:
                event.kind = Event::Kind::Text;
                event.text = TypedTextToCp932(e.text.text);
                if (event.text.empty()) break;
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int code = KeyCodeOfMouseButton(e.button.button);
                if (code == 0) break;
                event.kind =
                    e.type == SDL_MOUSEBUTTONDOWN ? Event::Kind::MouseDown : Event::Kind::MouseUp;
                event.key = code;
                // SDL has already converted button events to the renderer's logical size, so they
                // need no SDL_RenderWindowToLogical as in GetCursorPosition.
                event.x = e.button.x;
                event.y = e.button.y;
                return true;
            }
            case SDL_QUIT:
                event.kind = Event::Kind::Close;
                return true;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        // Closing the last window makes SDL queue SDL_QUIT as well, so one click
                        // can give two Close events.
                        event.kind = Event::Kind::Close;
                        return true;
                    case SDL_WINDOWEVENT_EXPOSED:
                        ShowPicture();
                        break;
                }
                break;
        }
    }
}

}  // namespace kestu
