// A message box drawn by us with our own glyphs: layout, painting, keys and clicks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/Font.h"
#include "platform/host/Host.h"

namespace kestu {

// The keys a box understands, whatever the host's own key codes are.
enum class BoxKey { Enter, Space, Escape, Tab, BackTab, Left, Right, Up, Down, Y, N };

// Draws into a 0x00RRGGBB pixel buffer so that a host can show it in a window of its own or
// over the game picture. The caption is drawn in a title strip; the texts are CP932 bytes.
class BoxView {
public:
    BoxView(std::string_view caption, std::string_view text, BoxButtons buttons,
            std::shared_ptr<const HostFont> font);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Paints the whole box with its top-left corner at pixels[0]; pitch is in pixels.
    void Paint(uint32_t* pixels, int pitch) const;

    // A key press; answers when it closes the box. Enter and Space press the focused button
    // (the first, "OK" or "はい", until Tab or an arrow moves the focus); Escape closes an OK
    // box and does nothing in a Yes/No box; Y and N answer a Yes/No box.
    std::optional<BoxAnswer> HandleKey(BoxKey key);
    // A click released at (x, y) in box coordinates; answers when it hit a button.
    std::optional<BoxAnswer> HandleClick(int x, int y);
    // The window's close box: closes an OK box; a Yes/No box has none that works.
    std::optional<BoxAnswer> HandleClose();

    int FocusedButton() const { return focus_; }

private:
    struct Button {
        std::string label;  // CP932
        BoxAnswer answer;
        int x, y, w, h;
    };
    struct Line {
        std::string text;  // CP932, one line as laid out
    };

    int TextWidth(std::string_view text) const;
    void LayOut(std::string_view text);
    void DrawText(uint32_t* pixels, int pitch, int x, int y, std::string_view text, uint32_t colour,
                  int clipRight) const;

    std::string caption_;
    BoxButtons buttons_;
    std::shared_ptr<const HostFont> font_;
    std::vector<Line> lines_;
    std::vector<Button> buttonList_;
    int focus_ = 0;
    int width_ = 0;
    int height_ = 0;
    int textTop_ = 0;
};

// The 12-pixel face of the player's own controls and boxes.
FontRequest UiFontRequest();

}  // namespace kestu
