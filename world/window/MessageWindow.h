// CMessageWindow: the one window of the game (the script's message window, every menu, the
// compass, the face and picture windows): a frame from the skin "_Frame.bmp" over a captured
// piece of the screen, with lines of text, options and gauge bars inside, shown once or run as
// a paged message, a cursor selection or a number entry, each with frames of its own.
//
// Positions and sizes are in cells of 16 pixels; the frame adds one cell on every side of the
// content, so a window covers (w + 2) x (h + 2) cells.
#pragma once

#include <cstdint>

#include "platform/Bitmap.h"
#include "world/window/TextLine.h"

// The skins, loaded once at start-up: the frame, back pieces and marks, and the gauge bars.
extern CBitmap g_frameSkin;
extern CBitmap g_graphSkin;

// Loads "_Frame.bmp" and "_Graph.bmp" from the current folder (the project's data folder) as
// the sheets are loaded: restored with the scenario key, keyed by the system colour key. False
// when either could not be loaded (that one is then 1 x 1).
bool LoadWindowSkins();

// Init's limits: a window 1 to 128 cells wide and 0 to 128 high (0: the frame alone), its cell
// position within +-2^20, so every pixel rectangle and every piece count stays small.
constexpr int32_t kMaxWindowCells = 128;
constexpr int32_t kMaxWindowCellPosition = 1 << 20;
// The longest number an entry takes, in characters.
constexpr int kNumberEntryLength = 10;
// The bounds of the arguments of a number entry.
constexpr int32_t kNumberEntryBound = 1000000000;

class CMessageWindow;

// What a selection with focus does when another option comes under the cursor: the view follows
// the option's character. The window draws no map, so the view gives the one pan at start-up;
// without it a focused selection runs as an unfocused one.
class CSelectionPan {
public:
    // The view moves to the character `value` names (the target origin when it names none)
    // over a few frames and marks it with `focus`; each frame draws the map, then calls
    // window.DrawPanFrame(cursor). Nothing moves when there is no character to follow or no map.
    virtual void Pan(CMessageWindow& window, intptr_t value, int focus, int cursor) = 0;

protected:
    ~CSelectionPan() = default;
};

// The pan every focused selection uses from then on; set once, before the first selection.
void SetSelectionPan(CSelectionPan* pan);

class CMessageWindow {
public:
    // Cell position of the frame's top-left cell and the content's size in cells.
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    // Pixel rectangles of the frame (the whole window) and of the content.
    int32_t frameX = 0;
    int32_t frameY = 0;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    int32_t contentX = 0;
    int32_t contentY = 0;
    int32_t contentWidth = 0;
    int32_t contentHeight = 0;
    uint8_t translucent = 0;      // flags bit 0: back pieces at alpha 192 over the captured screen
    uint8_t scrollMarks = 0;      // flags bit 1: scroll marks, scrolling with actions 13 and 14
    int32_t markFrame = 0;        // 0 to 7: the wait mark, the option hand and the caret
    int32_t pageStart = 0;        // first line shown when a loop starts
    int32_t scroll = 0;           // first line shown now
    int32_t savedLineCount = -1;  // the newest line's index when the last loop ended
    int32_t optionCount = 0;      // options pushed since the last selection
    // Layout settings handed to new lines.
    int32_t align = 0;
    int32_t indent = 0;
    int32_t wrap = 1;
    CBitmap background;                 // the screen under the whole window
    CBitmap frameImage;                 // background and skin, the size of the whole window
    CBitmap content;                    // the size of the content
    CTextLine* lines = nullptr;         // the newest line, owned
    CTextLine* selectedLine = nullptr;  // the option under the cursor during a selection

    CMessageWindow() = default;
    ~CMessageWindow();
    CMessageWindow(const CMessageWindow&) = delete;
    CMessageWindow& operator=(const CMessageWindow&) = delete;

    // Geometry (clamped to the limits above) and flags; then Clear.
    void Init(int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags);
    // Every line goes; the window starts again at line 0.
    void Clear();
    // Captures the screen under the window and lays the skin over it: every showing begins so.
    // A window drawn again while its frame is still on the screen first puts back what it
    // covered, so that it captures the picture under it and not its own old one.
    void Draw();
    // Puts the captured screen back.
    void Hide();
    // The lines once, on the screen, without waiting.
    void Show();

    void PushString(const char* text, uint32_t colour, int32_t delay);
    void PushOption(intptr_t value);
    void SetAlign(int32_t align);
    void SetIndent(int32_t indent);
    void PushGraph(int32_t width, int32_t align, int32_t style, int32_t value, int32_t max);

    // The modal loops. Message: 1 on decide, 0 on cancel. Select: the chosen option's index
    // (the cancel index on cancel), -1 without options; the option's value through `value`
    // when given; with focus 1 or 2 the view follows the character of the option under the
    // cursor and marks it. InputNumber: the number typed, or cancelValue.
    int Message(bool paging);
    int Select(int initial, int cancelIndex, intptr_t* value, int focus);
    int InputNumber(int initial, int cancelValue);

    // Marks on the screen (row counts from the first line shown).
    void DrawScrollMarks();
    void DrawWaitMark();
    void DrawOptionHand(int row, bool animated);
    void DrawCaret();
    // One frame of a focused selection's pan, over the map the pan has drawn: the window drawn
    // again with its content and lines (the option at `cursor` marked), its scroll marks, and the
    // frame's end.
    void DrawPanFrame(int cursor);

private:
    // The frame interior into the content, then the visible lines over it.
    void RenderContent();
    // A first line when there is none, with the window's settings.
    void MakeFirstLine(int32_t kind, int32_t lineIndent);
    // The newest line's index, -1 without lines.
    int32_t NewestIndex() const;
    // True when lines below the visible ones exist.
    bool LinesBelow() const;
    // Scrolling with actions 13 and 14, with the scroll-mark flag.
    void ScrollByActions();
    // The frame image over the window on the screen.
    void StampFrame();
    // True when the frame image stamped last is still on the screen: nothing hid the window or
    // drew the map or another window over its frame since. The cells of the frame's edge are
    // compared, but for those the scroll marks and the wait mark take; a window with none of
    // them on the screen counts as gone.
    bool FrameOnScreen() const;
    // The line "window <kind> "<first visible line>" <option count>" of the trace.
    void TraceLoop(const char* loop) const;
    // The view moves to the option's character through the selection pan (Select with focus).
    void PanToFocus(intptr_t value, int focus, int cursor);
    void AdvanceMark() { markFrame = (markFrame + 1) % 8; }

    bool frameStamped_ = false;  // the frame image went on the screen since the last capture
};
