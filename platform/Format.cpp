// printf-style formatting into the shared static buffers, and the executable's folder.
#include "platform/Format.h"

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

void GetExeFolder(char* buffer) {
    // The host's folder as it comes: UTF-8 bytes that already end in '/'. Stepped as Shift-JIS,
    // a byte of a Japanese name would take the '/' after it for its second half and the cut
    // would fall one folder higher. A folder that does not fit is left out whole: any shorter
    // text of it names another folder.
    const std::string folder = kestu::GetHost().ExeFolder();
    const size_t n = folder.size() < kFolderBufferSize ? folder.size() : 0;
    std::memcpy(buffer, folder.data(), n);
    buffer[n] = '\0';
}
