// The window text layout: cutting text into glyphs and lines, drawing and revealing them.
#include "world/window/TextLine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "platform/ShiftJis.h"
#include "world/window/MessageWindow.h"
#include "world/window/SystemResources.h"

namespace {

constexpr int kCell = 16;  // pixels of a cell and of a line
constexpr int kUnit = 8;   // pixels of a width unit

// The lines of the chain from `newest` with scroll <= index < scroll + rows, newest first.
std::vector<CTextLine*> VisibleLines(CTextLine* newest, int scroll, int rows) {
    std::vector<CTextLine*> shown;
    const int64_t end = int64_t{scroll} + rows;
    for (CTextLine* line = newest; line != nullptr && line->index >= scroll; line = line->Older())
        if (line->index < end) shown.push_back(line);
    return shown;
}

}  // namespace

// ---- CTextGlyph ------------------------------------------------------------------------------

CTextGlyph::CTextGlyph(const char* character, int32_t count, uint32_t colour, int32_t wait)
    : byteCount(count == 2 ? 2 : 1), color(colour), delay(wait) {
    std::memcpy(bytes, character, size_t(byteCount));
}

CRecord* CTextGlyph::Clone() const {
    return new CTextGlyph(bytes, byteCount, color, delay);
}

// ---- CWindowGraph ----------------------------------------------------------------------------

CWindowGraph::CWindowGraph(int32_t w, int32_t a, int32_t s, int32_t v, int32_t m)
    : width(w), align(a), style(s), value(v), max(m) {
    if (max < 1) value = max = 1;
}

void CWindowGraph::Draw(CMessageWindow& window, int x, int y) const {
    const int64_t sourceY = int64_t{kCell} * style;
    if (sourceY < 0 || sourceY >= g_graphSkin.height) return;  // no such row: nothing to stamp
    const int64_t pixels = int64_t{kCell} * width;
    // 64 bits: value times the width overflows 32 bits long before either is unusual.
    const int64_t filled = int64_t{value} * pixels / max;
    for (int64_t i = 0; i < pixels; ++i) {
        const int64_t part = i >= pixels - kCell ? 32 : (i >= kCell ? 16 : 0);
        const int64_t sourceX = (i < filled ? 0 : 48) + i % kCell + part;
        g_graphSkin.PlainStamp(window.content, int(x + i), y, int(sourceX), int(sourceY), 1, kCell);
    }
}

// ---- CTextLine -------------------------------------------------------------------------------

CTextLine::CTextLine(int32_t lineIndex, int32_t lineKind, int32_t limit, int32_t lineIndent,
                     int32_t lineAlign)
    : index(lineIndex), kind(lineKind), widthLimit(limit), indent(lineIndent), align(lineAlign) {}

CTextLine::~CTextLine() {
    delete glyphs;  // the glyph chain frees itself in a loop
    delete graph;
}

CRecord* CTextLine::Clone() const {
    return new CTextLine(index, kind, widthLimit, indent, align);
}

CTextLine* CTextLine::NewLine(int32_t lineKind, int32_t lineIndent) {
    auto* line = new CTextLine(index + 1, lineKind, widthLimit, lineIndent, align);
    line->next = this;
    return line;
}

CTextGlyph* CTextLine::LastGlyph() const {
    CTextGlyph* last = glyphs;
    while (last != nullptr && last->next != nullptr) last = last->Next();
    return last;
}

CTextLine* CTextLine::AppendText(const char* text, uint32_t color, int32_t delay, bool wrap) {
    CTextLine* line = this;
    CTextGlyph* last = LastGlyph();
    auto breakLine = [&] {
        line =
            line->NewLine(line->kind == kLineOption ? kLineContinuation : line->kind, line->indent);
        last = nullptr;
    };
    if (text == nullptr) return line;
    for (const char* p = text; *p != '\0';) {
        if (*p == '\n') {
            breakLine();
            ++p;
            continue;
        }
        if (*p == '\r') {
            ++p;
            continue;
        }
        const char* next = CharNext(p);
        const auto bytes = static_cast<int32_t>(next - p);
        if (int64_t{line->indent} + line->usedWidth + bytes <= line->widthLimit) {
            // Options and their continuations appear at once.
            auto* glyph = new CTextGlyph(p, bytes, color, line->kind != kLineText ? 0 : delay);
            if (last == nullptr)
                line->glyphs = glyph;
            else
                last->next = glyph;
            last = glyph;
            line->usedWidth += bytes;
        } else if (wrap && line->usedWidth > 0) {
            breakLine();
            continue;  // the same character on the new line
        }
        // Otherwise it is dropped: without wrap, or where it could not fit even on a line of
        // its own (an indent that leaves no room would break lines for ever).
        p = next;
    }
    return line;
}

void CTextLine::SetGraph(int32_t width, int32_t graphAlign, int32_t style, int32_t value,
                         int32_t max) {
    const int64_t room = (int64_t{widthLimit} - indent) / 2;
    const auto cells = static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(width, room), 2));
    delete graph;
    graph = new CWindowGraph(cells, graphAlign, style, value, max);
}

int CTextLine::TextX() const {
    const int base = kUnit * indent;
    const int free = widthLimit - usedWidth - indent;
    switch (align) {
        case 1:
            return base + kUnit / 2 * free;
        case 2:
            return base + kUnit * free;
        default:
            return base;
    }
}

int CTextLine::GraphX() const {
    const int base = kUnit * indent;
    const int free = kCell * (widthLimit / 2 - (graph != nullptr ? graph->width : 0));
    switch (graph != nullptr ? graph->align : 0) {
        case 1:
            return base + (free - base) / 2;
        case 2:
            return free;
        default:
            return base;
    }
}

std::string CTextLine::Text() const {
    std::string text;
    for (const CTextGlyph* g = glyphs; g != nullptr; g = g->Next()) text += g->bytes;
    return text;
}

void CTextLine::DrawAll(CMessageWindow& window, int scroll, int rows) {
    const std::vector<CTextLine*> shown = VisibleLines(this, scroll, rows);
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const CTextLine& line = **it;
        const int y = kCell * (line.index - scroll);
        if (line.graph != nullptr) {
            line.graph->Draw(window, line.GraphX(), y);
            continue;
        }
        if (g_systemFont == nullptr) continue;
        int x = line.TextX();
        for (const CTextGlyph* g = line.glyphs; g != nullptr; g = g->Next()) {
            window.content.DrawText(x, y, g->bytes, *g_systemFont, g->color, 256);
            x += kUnit * g->byteCount;
        }
    }
}

int CTextLine::RevealAll(CMessageWindow& window, int scroll, int rows, int budget, int selected) {
    // The search for the selected option runs from the newest line to the older ones, and is
    // passed on only through option lines, so an option of an earlier selection behind a plain
    // text line is never taken for it. Lines above the view are never drawn; without a
    // selection to look for the walk ends at the first of them.
    struct Shown {
        CTextLine* line;
        bool selected;
    };
    std::vector<Shown> shown;
    const int64_t end = int64_t{scroll} + rows;
    int passed = selected;
    for (CTextLine* line = this; line != nullptr; line = line->Older()) {
        const bool isSelected = passed >= 0 && line->optionIndex == passed;
        if (isSelected) window.selectedLine = line;
        if (line->index < scroll && (passed < 0 || isSelected)) break;
        if (line->index >= scroll && line->index < end) shown.push_back({line, isSelected});
        if (line->kind == kLineText) passed = kNoSelection;
    }
    // Older lines take the budget first.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (budget <= 0) return 0;
        budget = it->line->Reveal(window, scroll, budget, it->selected);
    }
    return budget;
}

int CTextLine::Reveal(CMessageWindow& window, int scroll, int budget, bool selected) {
    const int row = kCell * (index - scroll);
    if (g_screen == nullptr) return budget;
    CBitmap& screen = *g_screen;
    if (graph != nullptr) {
        window.content.PlainStamp(screen, window.contentX, window.contentY + row, 0, row,
                                  window.contentWidth, kCell);
    } else {
        int x = TextX();
        for (CTextGlyph* g = glyphs; g != nullptr; g = g->Next()) {
            if (g->delay > 0 && budget > 0) {
                const int32_t paid = std::min(g->delay, budget);
                g->delay -= paid;
                budget -= paid;
            }
            if (g->delay <= 0)
                window.content.PlainStamp(screen, window.contentX + x, window.contentY + row, x,
                                          row, kUnit * g->byteCount, kCell);
            x += kUnit * g->byteCount;
        }
    }
    if (kind == kLineChosen) window.DrawOptionHand(index - scroll, false);
    if (selected) window.DrawOptionHand(index - scroll, true);
    return budget;
}
