// The compiler's one reporter of errors and warnings, its log sink and the line index.
#include "script/compiler/CompileError.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/Format.h"
#include "script/runtime/ScriptSource.h"

CCompileLog* g_compileLog = nullptr;
CString g_compileFileName;

void ReportCompileError(const char* position, const char* format, ...) {
    if (g_compileLog == nullptr) return;
    int line = g_currentSource != nullptr ? g_currentSource->LineOf(position) : 0;
    // The file name can be as long as a path gets; it is written as it stands, not
    // through a format.
    g_compileLog->Write(g_compileFileName.text, g_compileFileName.length);
    char lineText[32];
    int lineLength = std::snprintf(lineText, sizeof lineText, "\nLine: %d\n", line);
    g_compileLog->Write(lineText, lineLength);

    // The message goes through the shared, bounded format buffer: a name of any length
    // in a %s is cut before a whole character instead of overrunning it.
    char* buffer = GetFormatBuffer();
    va_list args;
    va_start(args, format);
    FormatBounded(buffer, kFormatBufferSize, format, args);
    va_end(args);
    g_compileLog->Write(buffer, std::strlen(buffer));
}

void CLineIndex::Build(const char* text) {
    m_text = text;
    m_lineFeeds.clear();
    if (text == nullptr) return;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n') m_lineFeeds.push_back(static_cast<uint32_t>(p - text));
    }
}

int CLineIndex::LineOf(const char* position) const {
    // Positions are compared as addresses: one before the text counts as line 1, one
    // behind it (or null, from a node made without a place) by the same rule.
    uintptr_t at = reinterpret_cast<uintptr_t>(position);
    uintptr_t base = reinterpret_cast<uintptr_t>(m_text);
    if (m_text == nullptr || at <= base) return 1;
    uintptr_t offset = at - base;
    auto below = std::lower_bound(m_lineFeeds.begin(), m_lineFeeds.end(), offset,
                                  [](uint32_t lf, uintptr_t off) { return lf < off; });
    return 1 + static_cast<int>(below - m_lineFeeds.begin());
}
