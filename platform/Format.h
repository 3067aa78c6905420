// printf-style formatting into the shared static buffers, and the executable's folder.
#pragma once

#include <cstdarg>
#include <cstddef>

constexpr size_t kFormatBufferSize = 65536;  // FormatString, FormatString2, MessageBoxF
constexpr size_t kYesNoBufferSize = 1024;    // YesNoBoxF's own buffer
constexpr size_t kFolderBufferSize = 1024;   // g_exeFolder, g_projectFolder

extern char g_exeFolder[kFolderBufferSize];

// Formats into `buffer` of `capacity` bytes; a text that does not fit is cut at the last
// whole character that does, so no half double-byte character is left at the end.
void FormatBounded(char* buffer, size_t capacity, const char* format, va_list args);

// The text is valid until the next FormatString (or MessageBoxF, which shares the buffer).
const char* FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* FormatString2(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* GetFormatBuffer();

// The executable's folder as the host gives it (UTF-8, with its trailing '/'); empty when the
// host knows none or it does not fit in kFolderBufferSize bytes.
void GetExeFolder(char* buffer);
