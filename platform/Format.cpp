// printf-style formatting into the shared static buffers, and the executable's folder.
#include "platform/Format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/ShiftJis.h"
#include "platform/host/Host.h"

char g_exeFolder[kFolderBufferSize];

namespace {
char g_formatBuffer[kFormatBufferSize];
char g_formatBuffer2[kFormatBufferSize];
}  // namespace

void FormatBounded(char* buffer, size_t capacity, const char* format, va_list args) {
    if (capacity == 0) return;
    const int needed = std::vsnprintf(buffer, capacity, format, args);
    if (needed < 0) {
        buffer[0] = '\0';
        return;
    }
    if (static_cast<size_t>(needed) < capacity) return;
    // Cut short: a lead byte whose trail byte fell off the end goes too.
    for (char* p = buffer; *p != '\0'; p = CharNext(p)) {
        if (IsLeadByte(static_cast<unsigned char>(*p)) && p[1] == '\0') {
            *p = '\0';
            break;
        }
    }
}

const char* FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatBounded(g_formatBuffer, sizeof g_formatBuffer, format, args);
    va_end(args);
    return g_formatBuffer;
}

const char* FormatString2(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatBounded(g_formatBuffer2, sizeof g_formatBuffer2, format, args);
    va_end(args);
    return g_formatBuffer2;
}

char* GetFormatBuffer() {
    return g_formatBuffer;
}

void StripFileName(char* path) {
    // A walk from the start: a trail byte 0x5C is part of its character, never a separator.
    char* cut = path;  // no separator at all: the empty folder
    for (char* p = path; *p != '\0'; p = CharNext(p)) {
        if (*p == '\\' || *p == '/') cut = p + 1;
    }
    std::memset(cut, 0, std::strlen(cut));
}

void GetExeFolder(char* buffer) {
    const std::string folder = kestu::GetHost().ExeFolder();
    const size_t n = std::min(folder.size(), kFolderBufferSize - 1);
    std::memcpy(buffer, folder.data(), n);
    buffer[n] = '\0';
    StripFileName(buffer);
}
