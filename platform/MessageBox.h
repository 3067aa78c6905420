// The system's message boxes: a formatted text under the system's caption, cursor shown.
#pragma once

#include <string_view>

#include "platform/host/Host.h"

// Formats like FormatString (into the same shared buffer) and shows a modal OK box with the
// caption "Kestu II RPG ランタイム"; returns when the user has closed it.
void MessageBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with Yes and No buttons, formatted into a 1024-byte buffer of its own; true on Yes.
bool YesNoBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A box with any caption (CP932), the mouse cursor shown while it is open: what the two above
// do once their text is formatted, and what the sound set-up's "エラー" boxes use.
kestu::BoxAnswer ShowSystemBox(std::string_view caption, std::string_view text,
                               kestu::BoxButtons buttons);

// "Kestu II RPG ランタイム" as CP932 bytes.
std::string_view SystemBoxCaption();
