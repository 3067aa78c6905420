// The compiler's one reporter of errors and warnings, its log sink and the line index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/CString.h"

// Where compile messages go. The player opens none, so its messages are silent; tests
// and the headless runner set one.
class CCompileLog {
public:
    virtual ~CCompileLog() = default;
    virtual void Write(const char* text, size_t length) = 0;
};

extern CCompileLog* g_compileLog;
// Full name of the source being compiled or checked.
extern CString g_compileFileName;

// With a log open, writes "%s\nLine: %d\n" (file name, line of `position` in the current
// source, 0 without one), then the message formatted from `format`. Without a log it does
// nothing at all. The message is bounded by the shared format buffer.
// The formats are the message tables' constants.
void ReportCompileError(const char* position, const char* format, ...);

// The offsets of the line feeds of one text, made in one pass; a position's line is 1
// plus the number of line feeds before it.
class CLineIndex {
public:
    CLineIndex() = default;
    explicit CLineIndex(const char* text) { Build(text); }

    void Build(const char* text);
    int LineOf(const char* position) const;

private:
    const char* m_text = nullptr;
    std::vector<uint32_t> m_lineFeeds;
};
