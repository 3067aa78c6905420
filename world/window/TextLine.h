// The content of a message window: lines of glyphs or a gauge bar, some of them options, cut
// from pushed Shift-JIS text, drawn into the window's content and revealed like a typewriter.
//
// Widths are counted in units of 8 pixels: a single-byte character takes one unit, a double-byte
// character two, whatever the font's own advance; a window w cells wide holds 2w units a line.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Record.h"

class CMessageWindow;

// Kinds of line.
constexpr int32_t kLineText = 0;
constexpr int32_t kLineOption = 1;        // the first line of an option
constexpr int32_t kLineContinuation = 2;  // a line that an option's text wrapped or broke into
constexpr int32_t kLineChosen = 3;        // the option a selection ended on
// A selection that selects nothing (any negative option index).
constexpr int32_t kNoSelection = -1;

// One character of a line with its colour and its typewriter delay.
class CTextGlyph : public CRecord {
public:
    int32_t byteCount = 1;  // 1 or 2
    char bytes[3] = {};     // the character, NUL-terminated
    uint32_t color = 0;     // 0x00RRGGBB
    int32_t delay = 0;      // typewriter units still to pass before it shows; counts down

    CTextGlyph(const char* character, int32_t byteCount, uint32_t color, int32_t delay);
    ~CTextGlyph() override = default;

    CTextGlyph* Next() const { return static_cast<CTextGlyph*>(next); }
    CRecord* Clone() const override;                                   // the same character alone
    CRecord* CreateNext(CDataFile& file) override { return nullptr; }  // never read from a file
};

// A gauge bar drawn from "_Graph.bmp": width in cells, align 0 left, 1 centre, 2 right, style
// the picture's row; the filled part is value / max of the bar.
class CWindowGraph {
public:
    int32_t width = 2;
    int32_t align = 0;
    int32_t style = 0;
    int32_t value = 1;
    int32_t max = 1;

    // A max below 1 makes value and max both 1 (a full bar).
    CWindowGraph(int32_t width, int32_t align, int32_t style, int32_t value, int32_t max);

    // Into the window's content with its top left at (x, y).
    void Draw(CMessageWindow& window, int x, int y) const;
};

// One line. Its link points to the previous, older line: a window holds its newest line and
// the chain runs back to line 0.
class CTextLine : public CRecord {
public:
    int32_t index = 0;
    int32_t kind = kLineText;
    int32_t optionIndex = -1;       // the option's number for an option's first line
    int32_t widthLimit = 0;         // units
    int32_t indent = 0;             // units
    int32_t usedWidth = 0;          // units
    int32_t align = 0;              // 0 left, 1 centre, 2 right
    intptr_t value = 0;             // the option's value: a number of a script or a character
    CTextGlyph* glyphs = nullptr;   // owned
    CWindowGraph* graph = nullptr;  // owned

    CTextLine(int32_t index, int32_t kind, int32_t widthLimit, int32_t indent, int32_t align);
    ~CTextLine() override;  // its glyphs and graph; the base deletes the older lines

    CTextLine* Older() const { return static_cast<CTextLine*>(next); }
    // A line with the same settings and kind, without text, older lines or option.
    CRecord* Clone() const override;
    CRecord* CreateNext(CDataFile& file) override { return nullptr; }  // never read from a file

    // The next line (index + 1, same width limit and align) with this line behind it.
    CTextLine* NewLine(int32_t kind, int32_t indent);
    // Cuts the text into glyphs on this line and the lines it breaks into; answers the newest.
    CTextLine* AppendText(const char* text, uint32_t color, int32_t delay, bool wrap);
    // Replaces the graph; its width is kept to at most (width limit - indent) / 2 cells, and
    // then to at least 2, even where the line is narrower than that.
    void SetGraph(int32_t width, int32_t align, int32_t style, int32_t value, int32_t max);

    // Pixel x inside the content of the text, and of the graph.
    int TextX() const;
    int GraphX() const;

    // From this (the newest) line: the lines scroll <= index < scroll + rows, older first, into
    // the window's content, whatever their delays.
    void DrawAll(CMessageWindow& window, int scroll, int rows);
    // From this (the newest) line: reveals on the screen what the budget of typewriter units
    // allows, older lines first, and finds the line of the selected option (a negative
    // selection selects nothing). Answers the budget left; 0: text is still appearing.
    int RevealAll(CMessageWindow& window, int scroll, int rows, int budget, int selected);

    // The bytes of the line's glyphs, in order.
    std::string Text() const;
    // The glyph behind which the next one goes; null for a line without glyphs.
    CTextGlyph* LastGlyph() const;

private:
    // One line of RevealAll: copies what has appeared, then the option hands.
    int Reveal(CMessageWindow& window, int scroll, int budget, bool selected);
};
