// The SDL host's message box: a small window of our own showing a BoxView until answered.
#include <SDL.h>

#include <cstdio>
#include <vector>

#include "platform/host/BoxView.h"
#include "platform/host/TextCodec.h"
#include "platform/host/sdl/SdlHost.h"

namespace kestu {

namespace {

// How long the box waits for an event before it looks again (the window may need a repaint).
constexpr int kEventWaitMs = 100;

// Maps by key symbol, so y and n follow the keyboard layout rather than the position of the key.
// Other keys give no value, and the callers ignore them.
std::optional<BoxKey> KeyOf(const SDL_KeyboardEvent& key) {
    switch (key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return BoxKey::Enter;
        case SDLK_SPACE:
            return BoxKey::Space;
        case SDLK_ESCAPE:
            return BoxKey::Escape;
        case SDLK_TAB:
            // The shift state comes with the event itself, so it is the state at the time of the
            // key press even if the event is handled later.
            return (key.keysym.mod & KMOD_SHIFT) ? BoxKey::BackTab : BoxKey::Tab;
        case SDLK_LEFT:
            return BoxKey::Left;
        case SDLK_RIGHT:
            return BoxKey::Right;
        case SDLK_UP:
            return BoxKey::Up;
        case SDLK_DOWN:
            return BoxKey::Down;
        case SDLK_y:
            return BoxKey::Y;
        case SDLK_n:
            return BoxKey::N;
        default:
            return std::nullopt;
    }
}

// The box window and the view it shows.
class BoxWindow {
public:
    // Keeps a reference to the view, which must outlive this object. A failed creation leaves
    // window_ null instead of throwing, so the caller has to check IsOpen before Present.
    BoxWindow(BoxView& view, const std::string& title) : view_(view) {
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   view.Width(), view.Height(), SDL_WINDOW_SHOWN);
        if (window_ != nullptr) id_ = SDL_GetWindowID(window_);
        pixels_.resize(static_cast<size_t>(view.Width()) * view.Height());
    }
    ~BoxWindow() {
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }
    // The object owns its SDL window; a copy would destroy the same window a second time.
    BoxWindow(const BoxWindow&) = delete;
    BoxWindow& operator=(const BoxWindow&) = delete;

    bool IsOpen() const { return window_ != nullptr; }

    // Paints the view into the window; answers the pixels as read back from the window.
    const std::vector<uint32_t>& Present() {
        view_.Paint(pixels_.data(), view_.Width());
        // Asked for on each paint rather than stored, since SDL may replace the surface when the
        // window changes.
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        // Without a surface the last pixels read are given again; before the first successful
        // paint that is an empty vector, which ShowBox tests for.
        if (surface == nullptr) return readBack_;
        // The view paints in 0xRRGGBB, while the window may use another format, so the pixels are
        // converted on the way in.
        SDL_ConvertPixels(view_.Width(), view_.Height(), SDL_PIXELFORMAT_RGB888, pixels_.data(),
                          view_.Width() * 4, surface->format->format, surface->pixels,
                          surface->pitch);
        SDL_UpdateWindowSurface(window_);
        readBack_.resize(pixels_.size());
        // Converted back from the surface rather than copied from pixels_, so the result shows
        // what the window format kept, including any rounding of colours.
        SDL_ConvertPixels(view_.Width(), view_.Height(), surface->format->format, surface->pixels,
                          surface->pitch, SDL_PIXELFORMAT_RGB888, readBack_.data(),
                          view_.Width() * 4);
        // The top byte of this format is unused and may hold anything; clearing it makes pixels
        // comparable.
        for (uint32_t& pixel : readBack_) pixel &= 0xFFFFFF;
        return readBack_;
    }

    // Events of other windows are left alone; pushed events without a window count as ours.
    bool IsMine(Uint32 windowId) const { return windowId == 0 || windowId == id_; }

    // Gives the answer if the event settles the box, otherwise no value. repaint is set to true
    // when needed and is not cleared here; that is up to the loop in ShowBox.
    std::optional<BoxAnswer> Handle(const SDL_Event& event, bool& repaint) {
        switch (event.type) {
            case SDL_KEYDOWN:
                if (!IsMine(event.key.windowID)) break;
                if (auto key = KeyOf(event.key)) {
                    // Set for each key the box knows, even if the view gives no answer, as the key
                    // may have changed what it shows.
                    repaint = true;
                    return view_.HandleKey(*key);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (IsMine(event.button.windowID) && event.button.button == SDL_BUTTON_LEFT) {
                    return view_.HandleClick(event.button.x, event.button.y);
                }
                break;
            case SDL_WINDOWEVENT:
                if (!IsMine(event.window.windowID)) break;
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) return view_.HandleClose();
                // Any other event of this window, such as being uncovered or resized, may have
                // damaged its contents, so it is painted again.
                repaint = true;
                break;
            case SDL_QUIT:
                // A quit request belongs to no window and counts as closing the box.
                return view_.HandleClose();
        }
        return std::nullopt;
    }

private:
    BoxView& view_;
    SDL_Window* window_ = nullptr;
    Uint32 id_ = 0;
    std::vector<uint32_t> pixels_;
    std::vector<uint32_t> readBack_;
};

}  // namespace

// Has two ways to show a box: over the picture if the main window exists, otherwise in a window of
// its own. The text goes to stderr first, so it can be read even when neither can be shown.
BoxAnswer SdlHost::ShowBox(std::string_view caption, std::string_view text, BoxButtons buttons) {
    std::string utf8Caption = Cp932ToUtf8Lossy(caption);
    std::fprintf(stderr, "%s: %s\n", utf8Caption.c_str(), Cp932ToUtf8Lossy(text).c_str());
    // The answer for a box that cannot be shown: Ok if that is the one button, otherwise No, so
    // that no question is agreed to unseen.
    BoxAnswer unanswerable = buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::No;
    if (window_ != nullptr) return RunBoxOverPicture(caption, text, buttons);
    if (!EnsureVideo()) return unanswerable;

    BoxView view(caption, text, buttons, CreateFont(UiFontRequest()));
    // Declared after view, so it is destroyed first and its reference to the view stays valid
    // throughout.
    BoxWindow window(view, utf8Caption);
    if (!window.IsOpen()) {
        std::fprintf(stderr, "kestu2: cannot open the message box window: %s\n", SDL_GetError());
        return unanswerable;
    }
    bool repaint = true;
    for (;;) {
        if (repaint) {
            const std::vector<uint32_t>& shown = window.Present();
            if (boxFrameObserver_ && !shown.empty()) {
                boxFrameObserver_(shown.data(), view.Width(), view.Height());
            }
            // Cleared before the next event is handled, so a request made by Handle lasts until
            // the next turn.
            repaint = false;
        }
        SDL_Event event;
        // A wait that ends without an event goes round again, and nothing is painted unless
        // repaint was set.
        if (!TakeEvent(event, kEventWaitMs)) continue;
        if (auto answer = window.Handle(event, repaint)) return *answer;
    }
}

// Once the main window is there the box is drawn over its picture, which stays as it was; a
// close request waits until the box has closed.
BoxAnswer SdlHost::RunBoxOverPicture(std::string_view caption, std::string_view text,
                                     BoxButtons buttons) {
    BoxView view(caption, text, buttons, CreateFont(UiFontRequest()));
    std::vector<uint32_t> pixels(static_cast<size_t>(view.Width()) * view.Height());
    // Centres the box on the game picture; the same offsets are subtracted from clicks below to
    // get box coordinates.
    int left = (kScreenWidth - view.Width()) / 2;
    int top = (kScreenHeight - view.Height()) / 2;
    std::vector<SDL_Event> later;
    std::optional<BoxAnswer> answer;
    bool repaint = true;
    while (!answer) {
        if (repaint) {
            view.Paint(pixels.data(), view.Width());
            SetOverlay(pixels.data(), view.Width(), view.Height(), left, top);
            ShowPicture();
            repaint = false;
        }
        SDL_Event event;
        if (!TakeEvent(event, kEventWaitMs)) continue;
        switch (event.type) {
            case SDL_QUIT:
                // Unlike in ShowBox's own window, a quit does not answer the box here: it is kept
                // for the main loop, and the box still needs a key or a click.
                later.push_back(event);
                break;
            case SDL_KEYDOWN:
                if (auto key = KeyOf(event.key)) {
                    answer = view.HandleKey(*key);
                    // The next turn shows the key's effect; if the key answered the box, the loop
                    // ends and the paint below the loop replaces it.
                    repaint = true;
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    answer = view.HandleClick(event.button.x - left, event.button.y - top);
                }
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    // Closing the main window is held back in the same way as a quit; other window
                    // events just ask for a repaint.
                    later.push_back(event);
                } else {
                    repaint = true;
                }
                break;
        }
    }
    // The overlay goes before its pixels do, and the picture is shown once more without the box.
    SetOverlay(nullptr, 0, 0, 0, 0);
    ShowPicture();
    // Pushed back only after the loop, since TakeEvent could otherwise hand the same request out
    // again and again. They join the end of SDL's queue in the order they came.
    for (SDL_Event& event : later) SDL_PushEvent(&event);
    return *answer;
}

}  // namespace kestu
