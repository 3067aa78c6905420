// The system's message boxes on the running host.
#include "platform/MessageBox.h"

#include <cstdarg>

#include "platform/Format.h"
#include "platform/PlatformTexts.h"

std::string_view SystemBoxCaption() {
    return kRuntimeCaption;
}

// The cursor is hidden afterwards whatever it was before; a caller that wants it visible must show
// it again.
kestu::BoxAnswer ShowSystemBox(std::string_view caption, std::string_view text,
                               kestu::BoxButtons buttons) {
    kestu::Host& host = kestu::GetHost();
    // The game hides the cursor; the user needs it to press a button.
    host.ShowCursor(true);
    kestu::BoxAnswer answer = host.ShowBox(caption, text, buttons);
    host.ShowCursor(false);
    return answer;
}

void MessageBoxF(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Overwrites whatever an earlier call left in the shared buffer, and the box reads its text
    // from there.
    FormatBounded(GetFormatBuffer(), kFormatBufferSize, format, args);
    va_end(args);
    ShowSystemBox(SystemBoxCaption(), GetFormatBuffer(), kestu::BoxButtons::Ok);
}

bool YesNoBoxF(const char* format, ...) {
    // A local buffer, so text a caller keeps in the shared one survives the question.
    char text[kYesNoBufferSize];
    va_list args;
    va_start(args, format);
    FormatBounded(text, sizeof text, format, args);
    va_end(args);
    // Any answer other than Yes counts as No.
    return ShowSystemBox(SystemBoxCaption(), text, kestu::BoxButtons::YesNo) ==
           kestu::BoxAnswer::Yes;
}
