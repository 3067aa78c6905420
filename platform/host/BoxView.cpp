// Message box layout, painting with our glyphs, and its keyboard and mouse rules.
#include "platform/host/BoxView.h"

#include <algorithm>

#include "platform/ShiftJis.h"
#include "platform/host/HostTexts.h"

namespace kestu {

namespace {

// Sizes in pixels, close to the original platform's boxes.
constexpr int kUiFontHeight = 12;
constexpr int kCaptionHeight = 20;
constexpr int kCaptionIndent = 6;
constexpr int kMargin = 12;
constexpr int kLineGap = 2;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 8;
// Holds even for a short text with one button, where the content alone would need less.
constexpr int kMinWidth = 180;
// The box must fit the 640x480 game picture it may be drawn over.
constexpr int kMaxTextWidth = 560;
// With a 12-pixel font a line takes 14 pixels, so (460 - 20 - 36 - 23) / 14 gives 27 lines of text
// at most.
constexpr int kMaxHeight = 460;

// Colours are 0x00RRGGBB, the layout Blend takes apart channel by channel.
constexpr uint32_t kFaceColour = 0xF0F0F0;
constexpr uint32_t kInkColour = 0x000000;
constexpr uint32_t kCaptionColour = 0x2B5797;
constexpr uint32_t kCaptionInk = 0xFFFFFF;
constexpr uint32_t kButtonFace = 0xE1E1E1;
constexpr uint32_t kButtonBorder = 0xADADAD;
constexpr uint32_t kFocusBorder = 0x0078D7;

// Bytes of the character at text[i]: a lead byte and a non-NUL trail byte make one.
size_t CharLength(std::string_view text, size_t i) {
    if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
        text[i + 1] != '\0') {
        return 2;
    }
    return 1;
}

// Builds the code GetGlyph expects: bytes 0x82 0xA0 become 0x82A0. The casts matter because a
// signed char would extend its sign into the upper bits.
uint32_t CharCode(std::string_view text, size_t i, size_t length) {
    uint32_t code = static_cast<unsigned char>(text[i]);
    if (length == 2) code = code * 256 + static_cast<unsigned char>(text[i + 1]);
    return code;
}

// Mixes each channel by weight / 256, so weight must stay in 0..256: 0 keeps the pixel and 256
// gives the pure colour. Ink 0x00 over 0xF0 at weight 128 gives 240 * 128 >> 8 = 120.
uint32_t Blend(uint32_t under, uint32_t colour, int weight) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t d = (under >> shift) & 0xFF;
        uint32_t k = (colour >> shift) & 0xFF;
        out |= ((d * (256 - weight) + k * weight) >> 8) << shift;
    }
    return out;
}

// Does no clipping, so the rectangle must lie inside the buffer.
void Fill(uint32_t* pixels, int pitch, int x, int y, int w, int h, uint32_t colour) {
    for (int row = y; row < y + h; ++row) {
        std::fill_n(pixels + static_cast<ptrdiff_t>(row) * pitch + x, w, colour);
    }
}

void Frame(uint32_t* pixels, int pitch, int x, int y, int w, int h, uint32_t colour) {
    Fill(pixels, pitch, x, y, w, 1, colour);
    Fill(pixels, pitch, x, y + h - 1, w, 1, colour);
    Fill(pixels, pitch, x, y, 1, h, colour);
    Fill(pixels, pitch, x + w - 1, y, 1, h, colour);
}

}  // namespace

// Only the height is set; the empty face name selects the default face at regular weight.
FontRequest UiFontRequest() {
    FontRequest request;
    request.height = kUiFontHeight;
    return request;
}

// The font must not be null, as layout measures with it at once. Buttons are listed before LayOut
// runs because their number decides the box width; their zero positions are filled in there. List
// order is also the left-to-right and focus order.
BoxView::BoxView(std::string_view caption, std::string_view text, BoxButtons buttons,
                 std::shared_ptr<const HostFont> font)
    : caption_(caption), buttons_(buttons), font_(std::move(font)) {
    if (buttons_ == BoxButtons::Ok) {
        buttonList_.push_back({"OK", BoxAnswer::Ok, 0, 0, kButtonWidth, kButtonHeight});
    } else {
        buttonList_.push_back({kBoxYesButton, BoxAnswer::Yes, 0, 0, kButtonWidth, kButtonHeight});
        buttonList_.push_back({kBoxNoButton, BoxAnswer::No, 0, 0, kButtonWidth, kButtonHeight});
    }
    LayOut(text);
}

// A character without a glyph adds no width, and DrawText does not move the pen for it either, so
// measured and drawn widths agree.
int BoxView::TextWidth(std::string_view text) const {
    int width = 0;
    for (size_t i = 0; i < text.size();) {
        size_t length = CharLength(text, i);
        if (const Glyph* glyph = font_->GetGlyph(CharCode(text, i, length))) {
            width += glyph->cellIncX;
        }
        i += length;
    }
    return width;
}

void BoxView::LayOut(std::string_view text) {
    int lineHeight = font_->Height() + kLineGap;
    // One gap fewer than buttons: two take 2 * 83 - 8 = 158 pixels.
    int buttonsWidth =
        static_cast<int>(buttonList_.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    // The three margins lie above the text, below it and below the buttons. At least one line is
    // kept however tall the font is.
    int maxLines =
        std::max(1, (kMaxHeight - kCaptionHeight - 3 * kMargin - kButtonHeight) / lineHeight);

    // Lines break at line feeds and wherever a line would pass the widest text.
    std::string current;
    int currentWidth = 0;
    auto endLine = [&] {
        // Lines beyond the limit are dropped, so a long text is cut at the bottom and the buttons
        // stay in view.
        if (static_cast<int>(lines_.size()) < maxLines) lines_.push_back({current});
        current.clear();
        currentWidth = 0;
    };
    for (size_t i = 0; i < text.size();) {
        size_t length = CharLength(text, i);
        char c = text[i];
        if (c == '\n') {
            endLine();
        } else if (c != '\r') {
            const Glyph* glyph = font_->GetGlyph(CharCode(text, i, length));
            int advance = glyph != nullptr ? glyph->cellIncX : 0;
            // The check for an empty line keeps a single glyph wider than the limit from producing
            // blank lines before it.
            if (currentWidth + advance > kMaxTextWidth && !current.empty()) endLine();
            current.append(text.substr(i, length));
            currentWidth += advance;
        }
        i += length;
    }
    // The last line has no line feed to end it. An empty text therefore still gives one blank
    // line.
    endLine();

    int textWidth = 0;
    for (const Line& line : lines_) textWidth = std::max(textWidth, TextWidth(line.text));
    // A long caption stops widening the box here; Paint clips what does not fit.
    int captionWidth = std::min(TextWidth(caption_) + 2 * kCaptionIndent, kMaxTextWidth);
    width_ = std::max({kMinWidth, textWidth + 2 * kMargin, buttonsWidth + 2 * kMargin,
                       captionWidth + 2 * kMargin});
    textTop_ = kCaptionHeight + kMargin;
    int buttonTop = textTop_ + static_cast<int>(lines_.size()) * lineHeight + kMargin;
    height_ = buttonTop + kButtonHeight + kMargin;
    // Centres the row: a 182-pixel box with two buttons puts them at x = 12 and x = 95.
    int x = (width_ - buttonsWidth) / 2;
    for (Button& button : buttonList_) {
        button.x = x;
        button.y = buttonTop;
        x += kButtonWidth + kButtonGap;
    }
}

// Here y is the top of the character cell, not the baseline. Pixels are clipped to the box's top,
// bottom and left edges and to clipRight, which must not exceed the pitch.
void BoxView::DrawText(uint32_t* pixels, int pitch, int x, int y, std::string_view text,
                       uint32_t colour, int clipRight) const {
    for (size_t i = 0; i < text.size();) {
        size_t length = CharLength(text, i);
        const Glyph* glyph = font_->GetGlyph(CharCode(text, i, length));
        i += length;
        if (glyph == nullptr) continue;
        int left = x + glyph->originX;
        // The baseline lies Ascent() below y, and originY counts upwards from it, hence the
        // subtraction.
        int top = y + font_->Ascent() - glyph->originY;
        for (int gy = 0; gy < glyph->blackBoxY; ++gy) {
            int py = top + gy;
            if (py < 0 || py >= height_) continue;
            for (int gx = 0; gx < glyph->blackBoxX; ++gx) {
                int px = left + gx;
                int level = glyph->At(gx, gy);
                if (px < 0 || px >= clipRight || level == 0) continue;
                uint32_t& pixel = pixels[static_cast<ptrdiff_t>(py) * pitch + px];
                // Levels run to 64, so times 4 full ink reaches Blend's 256; the cap keeps the
                // weight from passing it.
                pixel = Blend(pixel, colour, std::min(level, kGlyphLevels) * 4);
            }
        }
        x += glyph->cellIncX;
    }
}

// The buffer must hold Height() rows of at least Width() pixels. Backgrounds go down before text
// because glyph edges blend with what is already there.
void BoxView::Paint(uint32_t* pixels, int pitch) const {
    Fill(pixels, pitch, 0, 0, width_, height_, kFaceColour);
    Fill(pixels, pitch, 0, 0, width_, kCaptionHeight, kCaptionColour);
    int captionTop = (kCaptionHeight - font_->Height()) / 2;
    DrawText(pixels, pitch, kCaptionIndent, captionTop, caption_, kCaptionInk,
             width_ - kCaptionIndent);
    // Must equal the line height in LayOut, or the text would run into the buttons or leave a gap.
    int lineHeight = font_->Height() + kLineGap;
    int y = textTop_;
    for (const Line& line : lines_) {
        DrawText(pixels, pitch, kMargin, y, line.text, kInkColour, width_ - kMargin);
        y += lineHeight;
    }
    for (size_t i = 0; i < buttonList_.size(); ++i) {
        const Button& b = buttonList_[i];
        Fill(pixels, pitch, b.x, b.y, b.w, b.h, kButtonFace);
        bool focused = static_cast<int>(i) == focus_;
        Frame(pixels, pitch, b.x, b.y, b.w, b.h, focused ? kFocusBorder : kButtonBorder);
        // A second frame one pixel further in makes the focused border two pixels thick.
        if (focused) Frame(pixels, pitch, b.x + 1, b.y + 1, b.w - 2, b.h - 2, kFocusBorder);
        int labelX = b.x + (b.w - TextWidth(b.label)) / 2;
        int labelY = b.y + (b.h - font_->Height()) / 2;
        // The clip limit spares the button's right border column from a label that is too wide.
        DrawText(pixels, pitch, labelX, labelY, b.label, kInkColour, b.x + b.w - 1);
    }
}

// Moving the focus returns no answer and changes only focus_, so it shows at the next Paint.
std::optional<BoxAnswer> BoxView::HandleKey(BoxKey key) {
    int count = static_cast<int>(buttonList_.size());
    switch (key) {
        case BoxKey::Enter:
        case BoxKey::Space:
            return buttonList_[focus_].answer;
        case BoxKey::Escape:
            return HandleClose();
        case BoxKey::Y:
            if (buttons_ == BoxButtons::YesNo) return BoxAnswer::Yes;
            break;
        case BoxKey::N:
            if (buttons_ == BoxButtons::YesNo) return BoxAnswer::No;
            break;
        case BoxKey::Tab:
        case BoxKey::Right:
        case BoxKey::Down:
            focus_ = (focus_ + 1) % count;
            break;
        case BoxKey::BackTab:
        case BoxKey::Left:
        case BoxKey::Up:
            // Adding count first keeps the remainder from going negative: from button 0 of 2, (0 +
            // 2 - 1) % 2 is 1.
            focus_ = (focus_ + count - 1) % count;
            break;
    }
    return std::nullopt;
}

std::optional<BoxAnswer> BoxView::HandleClick(int x, int y) {
    for (const Button& b : buttonList_) {
        // Right and bottom edges are exclusive: a button at x = 12 takes 12 to 86. A click in the
        // gap between buttons answers nothing.
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return b.answer;
    }
    return std::nullopt;
}

// Escape comes through here too, so both ways of dismissing a box follow one rule.
std::optional<BoxAnswer> BoxView::HandleClose() {
    if (buttons_ == BoxButtons::Ok) return BoxAnswer::Ok;
    return std::nullopt;
}

}  // namespace kestu
