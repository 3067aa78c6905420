// The message window: geometry, frame and marks, content, and the three modal loops.
#include "world/window/MessageWindow.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/FrameStep.h"
#include "platform/Input.h"
#include "platform/MainWindow.h"
#include "platform/Trace.h"
#include "scenario/Accessors.h"
#include "scenario/Sheets.h"

// Puts a framed text window over the screen and runs the player's answers in it. Init sizes the
// bitmaps and comes first; Draw then saves the picture beneath and composes the frame from it,
// while the pushes grow a list whose head, `lines`, is the newest line. Message, Select and
// InputNumber each stamp the frame, reveal the text, bring pageStart on until the newest line fits
// the page, and then take an answer. Between loops pageStart tells where the next one begins and
// savedLineCount which lines have been shown; scroll is just the current view.
CBitmap g_frameSkin;
CBitmap g_graphSkin;

namespace {

// Not owned: it is stored and called here but never deleted. Null means that a focused option pans
// nothing.
CSelectionPan* g_selectionPan = nullptr;

// Pixels in a cell and in a text unit. A cell holds two units, which is why lines are made 2 * w
// units wide.
constexpr int kCell = 16;
constexpr int kUnit = 8;

// The actions the loops read.
constexpr int kActionItemUp = 4;
constexpr int kActionItemDown = 5;
constexpr int kActionDecide = 6;
constexpr int kActionCancel = 7;
constexpr int kActionScrollUp = 13;
constexpr int kActionScrollDown = 14;
constexpr int kActionFastMessage = 15;

// The keys of the number entry.
constexpr int kKeyBackspace = 0x08;
constexpr int kKeyEnter = 0x0D;
constexpr int kKeyDelete = 0x2E;
constexpr int kKeyDigit0 = 0x30;
constexpr int kKeyNumpad0 = 0x60;
constexpr int kKeyNumpadMinus = 0x6D;
constexpr int kKeyMinus = 0xBD;

// Typewriter units a frame reveals, and while the fast-message action is down.
constexpr int kBudget = 1;
constexpr int kFastBudget = 10;

// Skin regions of "_Frame.bmp".
constexpr int kFramePieceColumn = 2;
constexpr int kBackPieceColumn = 5;
constexpr int kTranslucentAlpha = 192;
constexpr int kWaitMarkRow = 48;
constexpr int kHandRow = 64;
constexpr int kCaretRow = 80;

// True for the one status KEY_PRESSED, where Down also takes the statuses above it. Answers use
// this one; scrolling and fast text use Down.
bool Pressed(int action) {
    return GetActionStatus(action) == KEY_PRESSED;
}

bool Down(int action) {
    return GetActionStatus(action) >= KEY_PRESSED;
}

int FrameBudget() {
    return Down(kActionFastMessage) ? kFastBudget : kBudget;
}

void EndFrame() {
    SyncFrame();
    FlipScreen();
}

// The number a number entry holds, as "%d" reads it: an optional minus and at least one digit.
// Read in 64 bits and held to the int range, so ten nines give the largest int.
std::optional<int32_t> ReadNumber(const std::string& buffer) {
    size_t i = 0;
    const bool negative = i < buffer.size() && buffer[i] == '-';
    if (negative) ++i;
    // An empty entry or a lone minus is no number. The caller picks the substitute: 0 when
    // stepping, the cancel value when deciding.
    if (i >= buffer.size() || buffer[i] < '0' || buffer[i] > '9') return std::nullopt;
    int64_t n = 0;
    for (; i < buffer.size() && buffer[i] >= '0' && buffer[i] <= '9'; ++i) {
        n = n * 10 + (buffer[i] - '0');
        // Held at 2147483648, one above the largest int, so that "-2147483648" still negates to
        // the smallest int; without the minus the clamp below brings it to 2147483647.
        if (n > int64_t{INT32_MAX} + 1) n = int64_t{INT32_MAX} + 1;  // held, never wraps
    }
    if (negative) n = -n;
    return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// The first digit key pressed this frame, main row before numpad; -1 for none.
int PressedDigit() {
    // The ten digit codes of each row are consecutive, so 0x60 + 7 is the numpad's 7.
    for (int base : {kKeyDigit0, kKeyNumpad0}) {
        for (int d = 0; d < 10; ++d) {
            if (GetKeyStatus(base + d) == KEY_PRESSED) return d;
        }
    }
    return -1;
}

}  // namespace

bool LoadWindowSkins() {
    // Both sheets are loaded before the results are combined, so a failure of the first does not
    // skip the second.
    const bool frame = LoadSheet(g_frameSkin, "_Frame.bmp");
    const bool graph = LoadSheet(g_graphSkin, "_Graph.bmp");
    return frame && graph;
}

CMessageWindow::~CMessageWindow() {
    delete lines;
}

void CMessageWindow::Init(int32_t cellX, int32_t cellY, int32_t cellsW, int32_t cellsH,
                          int32_t flags) {
    // Bounded so that the bitmaps can be made, the indent range is never inverted and no pixel
    // rectangle or piece count grows without end. A width of at least one cell keeps the wrap
    // from running on without end; a height of 0 is the frame alone, two cells high, with no
    // row of text.
    x = std::clamp(cellX, -kMaxWindowCellPosition, kMaxWindowCellPosition);
    y = std::clamp(cellY, -kMaxWindowCellPosition, kMaxWindowCellPosition);
    w = std::clamp(cellsW, 1, kMaxWindowCells);
    h = std::clamp(cellsH, 0, kMaxWindowCells);
    // The frame starts at cell (x, y) and the content one cell further in. With x = 2 and w = 8,
    // the frame spans 160 pixels from 32 and the content 128 pixels from 48.
    frameX = kCell * x;
    frameY = kCell * y;
    frameWidth = kCell * (w + 2);
    frameHeight = kCell * (h + 2);
    contentX = kCell * (x + 1);
    contentY = kCell * (y + 1);
    contentWidth = kCell * w;
    contentHeight = kCell * h;
    translucent = (flags & 1) != 0;
    scrollMarks = (flags & 2) != 0;
    frameStamped_ = false;  // whatever stands on the screen is no frame of this size
    align = 0;
    indent = 0;
    wrap = 1;
    background.Create(frameWidth, frameHeight);
    frameImage.Create(frameWidth, frameHeight);
    content.Create(contentWidth, contentHeight);
    // Lines of an earlier use were made for the old width, so a window set up again starts empty.
    Clear();
}

void CMessageWindow::Clear() {
    delete lines;
    lines = nullptr;
    // It points into the list just deleted, so it must fall with it.
    selectedLine = nullptr;
    markFrame = 0;
    pageStart = 0;
    scroll = 0;
    // Below every line index, so the first loop takes all lines as not yet shown.
    savedLineCount = -1;
    optionCount = 0;
}

void CMessageWindow::Draw() {
    if (g_screen == nullptr) return;
    // If this window's own frame still stands there, the picture beneath is put back first.
    // Otherwise the capture below would take the window into its own background, and a later Hide
    // would bring it back.
    if (FrameOnScreen()) Hide();
    frameStamped_ = false;
    g_screen->PlainStamp(background, 0, 0, frameX, frameY, frameWidth, frameHeight);
    // The frame image starts as a copy of the background, so a translucent back blends with what
    // lies beneath. The screen itself gets the new frame only in StampFrame.
    background.PlainStamp(frameImage, 0, 0, 0, 0, frameWidth, frameHeight);
    for (int cy = -1; cy <= h; ++cy) {
        // Picks one of the skin's 3 x 3 pieces: first edge, middle or last edge. With h = 8, cy =
        // -1 gives row 0, 0 to 7 give row 1 and 8 gives row 2; a height of 0 has no middle row.
        const int r = cy < 0 ? 0 : (cy < h ? 1 : 2);
        for (int cx = -1; cx <= w; ++cx) {
            const int c = cx < 0 ? 0 : (cx < w ? 1 : 2);
            const int dx = kCell * (cx + 1);
            const int dy = kCell * (cy + 1);
            const int backX = kCell * (c + kBackPieceColumn);
            if (translucent)
                g_frameSkin.AlphaStamp(frameImage, dx, dy, backX, kCell * r, kCell, kCell,
                                       kTranslucentAlpha);
            else
                g_frameSkin.PlainStamp(frameImage, dx, dy, backX, kCell * r, kCell, kCell);
            // The border goes on after the back piece of the same cell, so it lies over it and is
            // not blended with it.
            g_frameSkin.PlainStamp(frameImage, dx, dy, kCell * (c + kFramePieceColumn), kCell * r,
                                   kCell, kCell);
        }
    }
}

// Puts back the pixels the last Draw saved. Whatever else was drawn inside this rectangle since
// then is lost as well.
void CMessageWindow::Hide() {
    frameStamped_ = false;
    if (g_screen == nullptr) return;
    background.PlainStamp(*g_screen, frameX, frameY, 0, 0, frameWidth, frameHeight);
}

void CMessageWindow::Show() {
    if (g_screen == nullptr) return;
    // The order matters: the content is built from the frame image, and the frame stamp covers the
    // inside too, so the content has to be stamped last.
    RenderContent();
    StampFrame();
    content.PlainStamp(*g_screen, contentX, contentY, 0, 0, contentWidth, contentHeight);
}

void CMessageWindow::RenderContent() {
    // The inside of the frame image wipes the old text before the lines are drawn, so this must
    // run again after each change of scroll or of the frame image. It changes the content bitmap,
    // not the screen.
    frameImage.PlainStamp(content, 0, 0, kCell, kCell, contentWidth, contentHeight);
    if (lines != nullptr) lines->DrawAll(*this, scroll, h);
}

void CMessageWindow::StampFrame() {
    if (g_screen == nullptr) return;
    // Covers the whole rectangle, inside included. The text and marks of the previous frame vanish
    // with it, so the loops draw them again after this call.
    frameImage.PlainStamp(*g_screen, frameX, frameY, 0, 0, frameWidth, frameHeight);
    frameStamped_ = true;
}

// The flag alone is not enough, because other drawing may have covered the window since. So the
// border cells are compared pixel by pixel with the frame image; the inside is left out, as text
// changes it.
bool CMessageWindow::FrameOnScreen() const {
    // A window never sized has no frame to look for (one of height 0 has its top and bottom).
    if (!frameStamped_ || g_screen == nullptr || w < 1 ||
        !frameImage.HasSize(frameWidth, frameHeight))
        return false;
    const CBitmap& screen = *g_screen;
    int64_t compared = 0;
    // Frame cell (cx, cy) on the screen, as far as the screen holds it, is the frame image's.
    const auto same = [&](int cx, int cy) {
        const int64_t left = int64_t{frameX} + kCell * (cx + 1);
        const int64_t top = int64_t{frameY} + kCell * (cy + 1);
        // The window may lie partly off the screen, so the rows and columns are cut to the
        // screen's bounds before any pixel is read.
        for (int64_t sy = std::max<int64_t>(top, 0);
             sy < std::min<int64_t>(top + kCell, screen.height); ++sy) {
            for (int64_t sx = std::max<int64_t>(left, 0);
                 sx < std::min<int64_t>(left + kCell, screen.width); ++sx) {
                const uint32_t own = frameImage.pixels[(sy - frameY) * frameWidth + (sx - frameX)];
                if (screen.pixels[sy * screen.width + sx] != own) return false;
                ++compared;
            }
        }
        return true;
    };
    for (int cx = -1; cx <= w; ++cx) {
        // The scroll marks stand on the top row's last two inner cells, the wait mark on the
        // bottom row's last.
        if (cx != w - 2 && cx != w - 1 && !same(cx, -1)) return false;
        if (cx != w - 1 && !same(cx, h)) return false;
    }
    for (int cy = 0; cy < h; ++cy)
        if (!same(-1, cy) || !same(w, cy)) return false;
    // A window wholly off the screen compares no pixel and would otherwise pass as present.
    return compared > 0;
}

// Does nothing once there is a line, so the pushes can call it every time. The new line has index
// 0 and takes the window's current alignment.
void CMessageWindow::MakeFirstLine(int32_t kind, int32_t lineIndent) {
    if (lines == nullptr) lines = new CTextLine(0, kind, 2 * w, lineIndent, align);
}

int32_t CMessageWindow::NewestIndex() const {
    return lines != nullptr ? lines->index : -1;
}

bool CMessageWindow::LinesBelow() const {
    // The rows in view are scroll to scroll + h - 1. With h = 4 and scroll = 2 these are 2 to 5,
    // so a newest index of 6 lies below and one of 5 does not.
    return int64_t{h} + scroll <= NewestIndex();
}

// ---- Building the content ---------------------------------------------------------------------

void CMessageWindow::PushString(const char* text, uint32_t colour, int32_t delay) {
    if (TraceActive()) {
        // The first text of an option names the option; everything else is a text pushed.
        const bool option = lines != nullptr && lines->kind == kLineOption &&
                            lines->glyphs == nullptr && lines->graph == nullptr;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", colour & 0xFFFFFFu);
        WriteTrace(std::string(option ? "option #" : "push #") + hex + " " + QuoteTraceText(text));
    }
    // Must follow the trace above, which tells an option's first text by the newest line still
    // being empty.
    MakeFirstLine(kLineText, indent);
    // Wrapping can start new lines, so the result replaces the newest line. InputNumber turns
    // wrapping off and can ignore it.
    lines = lines->AppendText(text, colour, delay, wrap != 0);
}

// Each option opens a line of its own, indented by two units. That is one cell, the room
// DrawOptionHand needs at the left edge of the content.
void CMessageWindow::PushOption(intptr_t value) {
    if (lines == nullptr)
        MakeFirstLine(kLineOption, 2);
    else
        lines = lines->NewLine(kLineOption, 2);
    // Numbered from 0 in the order pushed, the same numbering as the cursor and the answer of
    // Select.
    lines->optionIndex = optionCount++;
    lines->value = value;
}

void CMessageWindow::SetAlign(int32_t a) {
    align = std::clamp(a, 0, 2);
    if (lines != nullptr) lines->align = align;
}

void CMessageWindow::SetIndent(int32_t i) {
    // At least two units, one cell, stay free for text: a window 8 cells wide takes indents from 0
    // to 14.
    indent = std::clamp(i, 0, std::max(2 * w - 2, 0));  // a window never sized has no room
    if (lines != nullptr) lines->indent = indent;
}

void CMessageWindow::PushGraph(int32_t width, int32_t graphAlign, int32_t style, int32_t value,
                               int32_t max) {
    MakeFirstLine(kLineText, indent);
    lines->SetGraph(width, graphAlign, style, value, max);
}

// ---- Marks ------------------------------------------------------------------------------------

void CMessageWindow::DrawScrollMarks() {
    if (!scrollMarks || g_screen == nullptr) return;
    const int top = kCell * y;
    const int right = kCell * (x + w);
    // Skin row 32 is for a direction that can still scroll, row 16 for one at its end. The marks
    // go straight to the screen's top border, so the frame image stays free of them.
    g_frameSkin.PlainStamp(*g_screen, right - kCell, top, 0, scroll > 0 ? 32 : 16, kCell, kCell);
    g_frameSkin.PlainStamp(*g_screen, right, top, 16, LinesBelow() ? 32 : 16, kCell, kCell);
}

void CMessageWindow::DrawWaitMark() {
    if (g_screen != nullptr)
        g_frameSkin.PlainStamp(*g_screen, kCell * (x + w), kCell * (y + h + 1), kCell * markFrame,
                               kWaitMarkRow, kCell, kCell);
    AdvanceMark();
}

void CMessageWindow::DrawOptionHand(int row, bool animated) {
    if (g_screen != nullptr)
        g_frameSkin.PlainStamp(*g_screen, contentX, contentY + kCell * row,
                               animated ? kCell * markFrame : 0, kHandRow, kCell, kCell);
    if (animated) AdvanceMark();
}

void CMessageWindow::DrawCaret() {
    if (lines == nullptr) return;
    const int row = lines->index - scroll;
    // With the newest line scrolled out of view there is no caret, and its animation stands still.
    if (row < 0 || row >= h) return;
    if (g_screen != nullptr)
        g_frameSkin.PlainStamp(*g_screen, contentX + lines->TextX() + kUnit * lines->usedWidth,
                               contentY + kCell * row, kCell * markFrame, kCaretRow, kCell, kCell);
    AdvanceMark();
}

// Moves one line a frame while the action is down, between the first line and the last full page.
// pageStart stays, so the next loop does not begin where the player happened to look.
void CMessageWindow::ScrollByActions() {
    if (!scrollMarks) return;
    if (Down(kActionScrollUp) && scroll > 0) {
        --scroll;
        RenderContent();
    }
    if (Down(kActionScrollDown) && LinesBelow()) {
        ++scroll;
        RenderContent();
    }
}

void CMessageWindow::TraceLoop(const char* loop) const {
    if (!TraceActive()) return;
    std::string first;  // none in a window of height 0
    for (const CTextLine* line = h > 0 ? lines : nullptr; line != nullptr; line = line->Older()) {
        if (line->index == scroll) {
            first = line->Text();
            break;
        }
        // The list runs from newest to oldest with falling indices, so below the top row the
        // search is over.
        if (line->index < scroll) break;
    }
    WriteTrace(std::string("window ") + loop + " " + QuoteTraceText(first.c_str()) + " " +
               std::to_string(optionCount));
}

// ---- The loops --------------------------------------------------------------------------------

int CMessageWindow::Message(bool paging) {
    markFrame = 0;
    scroll = pageStart;
    // Options pushed before a message no longer count, so a Select after it offers just those
    // pushed later.
    optionCount = 0;
    bool ready = false;
    int result = 1;
    for (bool first = true;; first = false) {
        PeekAllMessage();
        if (first) RenderContent();
        if (ready && Pressed(kActionDecide)) {
            PlayDecideSound();
            result = 1;
            break;
        }
        if (ready && Pressed(kActionCancel)) {
            PlayCancelSound();
            result = 0;
            break;
        }
        StampFrame();
        const int budget = FrameBudget();
        // Zero means text is still being revealed: this frame ends here, without marks or an
        // answer.
        if (lines != nullptr && lines->RevealAll(*this, scroll, h, budget, kNoSelection) == 0) {
            EndFrame();
            continue;
        }
        if (int64_t{h} + pageStart <= NewestIndex()) {
            if (paging) {
                // The text scrolls up a line a frame until the newest line is in view.
                ++pageStart;
                ++scroll;
                RenderContent();
            } else {
                // The page stays; the next loop starts where the newest line is the last.
                pageStart = NewestIndex() - h + 1;
            }
            EndFrame();
            continue;
        }
        if (!ready) TraceLoop("message");
        ready = true;
        DrawScrollMarks();
        DrawWaitMark();
        ScrollByActions();
        EndFrame();
    }
    // Select reads this to tell the lines the player has seen from those added since.
    if (lines != nullptr) savedLineCount = lines->index;
    PeekAllMessage();
    return result;
}

// Runs like Message until the text stands, then moves a cursor over the options, and answers its
// index. Without options it is a plain message and answers -1, leaving `value` untouched.
int CMessageWindow::Select(int initial, int cancelIndex, intptr_t* value, int focus) {
    if (optionCount == 0) {
        Message(true);
        return -1;
    }
    const int count = optionCount;
    // An index beyond the options turns cancelling off, just as a negative one does.
    const int cancel = cancelIndex >= count ? -1 : cancelIndex;
    int cursor = std::clamp(initial, 0, count - 1);
    markFrame = 0;
    scroll = pageStart;
    selectedLine = nullptr;
    bool moved = true;
    bool ready = false;
    bool focusedOnce = false;  // nothing focused yet: the first option pans whatever its value
    intptr_t focused = 0;
    int upRepeat = 0;
    int downRepeat = 0;
    for (bool first = true;; first = false) {
        PeekAllMessage();
        if (first) RenderContent();
        // Runs when the chosen option's value differs from the last one focused, so moving between
        // options of equal value pans once.
        if (focus != 0 && selectedLine != nullptr &&
            (!focusedOnce || selectedLine->value != focused)) {
            focusedOnce = true;
            focused = selectedLine->value;
            PanToFocus(focused, focus, cursor);
        }
        // selectedLine is null until the text has settled and again right after each cursor move,
        // so a press in between cannot decide on the option just left.
        if (selectedLine != nullptr && Pressed(kActionDecide)) {
            PlayDecideSound();
            break;
        }
        StampFrame();
        const int budget = FrameBudget();
        if (selectedLine != nullptr && cancel >= 0 && Pressed(kActionCancel)) {
            PlayCancelSound();
            cursor = cancel;
            lines->RevealAll(*this, scroll, h, budget, cancel);  // the cancel option is chosen
            EndFrame();
            break;
        }
        if (lines->RevealAll(*this, scroll, h, budget, ready ? cursor : kNoSelection) == 0) {
            EndFrame();
            continue;
        }
        if (int64_t{h} + pageStart <= NewestIndex()) {
            const CTextLine* below = nullptr;
            // Walks from the newest line back to the first one beyond the page, which stays in
            // `below`.
            for (const CTextLine* line = lines; line != nullptr && line->index >= pageStart + h;
                 line = line->Older())
                below = line;
            if (pageStart > savedLineCount && below != nullptr && below->kind != kLineText) {
                pageStart = NewestIndex() - h + 1;
            } else {
                ++pageStart;
                ++scroll;
                RenderContent();
            }
            EndFrame();
            continue;
        }
        // Done once per cursor move. If it ran each frame it would undo the player's own
        // scrolling.
        if (moved && selectedLine != nullptr) {
            moved = false;
            const int32_t at = selectedLine->index;
            const int32_t before = scroll;
            if (at < scroll)
                scroll = at;
            else if (int64_t{at} >= int64_t{scroll} + h)
                scroll = at - h + 1;
            // The continuation lines right after the option come into view as far as the
            // option itself stays on the top row.
            int32_t continuations = 0;
            // The count restarts at each line that is no continuation, so what remains is the run
            // directly after the chosen option. With the option at 5, continuations at 6, 7 and 9
            // and another option at 8, it goes 1, 0, 1, 2.
            for (const CTextLine* line = lines; line != nullptr && line != selectedLine;
                 line = line->Older())
                continuations = line->kind == kLineContinuation ? continuations + 1 : 0;
            for (int32_t j = 1; j <= continuations; ++j) {
                if (int64_t{at} + j >= int64_t{scroll} + h && scroll < at) ++scroll;
            }
            if (scroll != before) RenderContent();
        }
        if (!ready) TraceLoop("select");
        ready = true;
        DrawScrollMarks();
        ScrollByActions();
        bool moving = false;
        if (CheckActionRepeat(true, kActionItemUp, &upRepeat)) {
            PlayCursorSound();
            // Adding count - 1 steps back without a negative remainder: of 3 options, 0 goes to 2.
            cursor = (cursor + count - 1) % count;
            moving = true;
        }
        if (CheckActionRepeat(true, kActionItemDown, &downRepeat)) {
            PlayCursorSound();
            cursor = (cursor + 1) % count;
            moving = true;
        }
        if (moving) {
            moved = true;
            // Cleared so that deciding, cancelling and panning wait until the next reveal has
            // picked the new option.
            selectedLine = nullptr;
        }
        // Back at the first option, the text in front of the options comes back into view.
        if (moved && cursor == 0) {
            // savedLineCount is the last line of the previous loop, so the view starts there. As
            // `moved` is still set, the next pass scrolls on if the option itself would lie below
            // the page.
            scroll = std::max(savedLineCount, 0);
            RenderContent();
        }
        EndFrame();
    }
    savedLineCount = lines->index;
    if (selectedLine != nullptr) {
        selectedLine->kind = kLineChosen;  // the hand stays on it when the window is drawn again
        if (value != nullptr) *value = selectedLine->value;
    }
    // Text pushed later starts on a line of its own instead of joining the last option.
    lines = lines->NewLine(kLineText, 0);
    optionCount = 0;
    PeekAllMessage();
    return cursor;
}

void SetSelectionPan(CSelectionPan* pan) {
    // The object has to outlive its registration; passing null ends it.
    g_selectionPan = pan;
}

void CMessageWindow::PanToFocus(intptr_t value, int focus, int cursor) {
    if (g_selectionPan != nullptr) g_selectionPan->Pan(*this, value, focus, cursor);
}

// One whole frame of the window for a picture that changes beneath it. Draw captures the new
// background, and the content must be rendered after it because it is built from the new frame
// image. At least one line must exist.
void CMessageWindow::DrawPanFrame(int cursor) {
    Draw();
    RenderContent();
    StampFrame();
    lines->RevealAll(*this, scroll, h, FrameBudget(), cursor);
    DrawScrollMarks();
    EndFrame();
}

// Types into the newest line and rebuilds the typed part from `buffer` after each change.
// Cancelling, or deciding on an entry that holds no number, answers the bounded cancel value.
int CMessageWindow::InputNumber(int initial, int cancelValue) {
    initial = std::clamp(initial, -kNumberEntryBound, kNumberEntryBound);
    cancelValue = std::clamp(cancelValue, -kNumberEntryBound, kNumberEntryBound);
    MakeFirstLine(kLineText, indent);
    // The number is typed at the end of the newest line.
    CTextLine* line = lines;
    // These two mark where the typed text begins, so that each change can cut the line back to it.
    // endBefore is null when the line held no glyph.
    const int32_t usedBefore = line->usedWidth;
    CTextGlyph* const endBefore = line->LastGlyph();
    std::string buffer;
    if (initial != 0) {
        buffer = std::to_string(initial);
        // Not wrapped, so the number stays in this line and `line` remains the newest one.
        line->AppendText(buffer.c_str(), GetTextColor(), 0, false);
    }
    markFrame = 0;
    scroll = pageStart;
    optionCount = 0;
    bool ready = false;
    bool waitForRelease = false;
    bool decided = false;
    int upRepeat = 0;
    int downRepeat = 0;
    int backspaceRepeat = 0;
    for (bool first = true;; first = false) {
        PeekAllMessage();
        if (first) RenderContent();
        if (waitForRelease) {
            // Holding the actions does not run on past 0.
            if (Down(kActionItemUp) || Down(kActionItemDown)) {
                StampFrame();
                lines->RevealAll(*this, scroll, h, FrameBudget(), kNoSelection);
                DrawScrollMarks();
                DrawCaret();
                EndFrame();
                continue;
            }
            waitForRelease = false;
        }
        if (ready) {
            if (Pressed(kActionDecide) || GetKeyStatus(kKeyEnter) == KEY_PRESSED) {
                decided = true;
                break;
            }
            if (Pressed(kActionCancel)) break;
            bool changed = false;
            int delta = 0;
            if (CheckActionRepeat(true, kActionItemUp, &upRepeat)) ++delta;
            if (CheckActionRepeat(true, kActionItemDown, &downRepeat)) --delta;
            if (delta != 0) {
                // An empty entry or a lone minus counts as 0, so one step up gives 1. The sum is
                // made in 64 bits and held at the ends of the int range.
                const int64_t n = std::clamp<int64_t>(
                    int64_t{ReadNumber(buffer).value_or(0)} + delta, INT32_MIN, INT32_MAX);
                buffer = std::to_string(n);
                changed = true;
                // Reaching 0 stops the stepping, and all other input, until both step actions are
                // released.
                if (n == 0) waitForRelease = true;
            }
            if (buffer.size() < kNumberEntryLength) {
                // A minus is taken just as the first character, the one place where ReadNumber
                // accepts it.
                if (buffer.empty() && (GetKeyStatus(kKeyMinus) == KEY_PRESSED ||
                                       GetKeyStatus(kKeyNumpadMinus) == KEY_PRESSED)) {
                    buffer += '-';
                    changed = true;
                }
                const int digit = PressedDigit();
                if (digit >= 0) {
                    buffer += static_cast<char>('0' + digit);
                    changed = true;
                }
            }
            if (!buffer.empty()) {
                if (CheckActionRepeat(false, kKeyBackspace, &backspaceRepeat)) {
                    buffer.pop_back();
                    changed = true;
                } else if (GetKeyStatus(kKeyDelete) == KEY_PRESSED) {
                    buffer.clear();
                    changed = true;
                }
            }
            if (changed) {
                // Removes the old digits and keeps the text in front of them. The link must be
                // nulled after the delete, or the append below would follow a freed glyph.
                if (endBefore != nullptr) {
                    delete endBefore->next;
                    endBefore->next = nullptr;
                } else {
                    delete line->glyphs;
                    line->glyphs = nullptr;
                }
                // Without this the width of the removed digits would still count, and the caret
                // would drift to the right.
                line->usedWidth = usedBefore;
                line->AppendText(buffer.c_str(), GetTextColor(), 0, false);
                // Typing brings the line back into view if the player had scrolled away from it.
                if (int64_t{NewestIndex()} >= int64_t{scroll} + h) scroll = NewestIndex() - h + 1;
                RenderContent();
            }
        }
        StampFrame();
        if (lines->RevealAll(*this, scroll, h, FrameBudget(), kNoSelection) == 0) {
            EndFrame();
            continue;
        }
        if (int64_t{h} + pageStart <= NewestIndex()) {
            ++pageStart;
            ++scroll;
            RenderContent();
            EndFrame();
            continue;
        }
        if (!ready) TraceLoop("number");
        ready = true;
        DrawScrollMarks();
        DrawCaret();
        ScrollByActions();
        EndFrame();
    }
    int answer = cancelValue;
    if (decided) {
        PlayDecideSound();
        answer = ReadNumber(buffer).value_or(cancelValue);
    } else {
        PlayCancelSound();
    }
    // What is pushed next begins below the number. The new line already counts as shown, since
    // savedLineCount is taken after it is made.
    lines = lines->NewLine(kLineText, indent);
    savedLineCount = lines->index;
    PeekAllMessage();
    return answer;
}
