// Handlers of SysDialog, YesNoDialog, InputString, ShowCursor and GetCursorPos.
#include "app/builtins/BuiltinCall.h"
#include "app/builtins/GeneralBuiltins.h"
#include "platform/InputDialog.h"
#include "platform/MainWindow.h"
#include "platform/MessageBox.h"
#include "platform/host/Host.h"
#include "scenario/ScenarioData.h"

bool g_cursorShown = false;

// The text goes to the box whole: no format step, so "%" shows as it stands and no buffer
// cuts a long text.
void SysDialogHandler() {
    const CString text = ArgString(0);
    ShowSystemBox(SystemBoxCaption(), text.text, kestu::BoxButtons::Ok);
}

void YesNoDialogHandler() {
    const CString text = ArgString(0);
    const kestu::BoxAnswer answer =
        ShowSystemBox(SystemBoxCaption(), text.text, kestu::BoxButtons::YesNo);
    SetResultInt(answer == kestu::BoxAnswer::Yes ? 1 : 0);
}

void InputStringHandler() {
    const CString prompt = ArgString(0);
    const ScriptAddr target = ArgPointer(1);
    const char* caption = g_scenarioData != nullptr ? g_scenarioData->title.text : "";
    void* instance = g_mainWindow != nullptr ? g_mainWindow->GetInstance() : nullptr;
    kestu::Host& host = kestu::GetHost();
    // Shown and hidden directly: g_cursorShown keeps what the script last asked for.
    host.ShowCursor(true);
    CString entered;
    bool decided = false;
    {
        CInputDialog dialog(instance, g_mainWindow, caption, 0);
        decided = dialog.DoModal(prompt.text, &entered);
    }
    host.ShowCursor(false);
    if (decided) StoreOutString(target, entered);  // a null pointer: the text is dropped
    SetResultInt(decided ? 1 : 0);
}

void ShowCursorHandler() {
    const bool show = ArgInt(0) != 0;
    if (show == g_cursorShown) return;  // the host's show count moves once per change
    g_cursorShown = show;
    kestu::GetHost().ShowCursor(show);
}

void GetCursorPosHandler() {
    int x = 0, y = 0;
    kestu::GetHost().GetCursorPosition(x, y);
    StoreOutInt(ArgPointer(0), x);
    StoreOutInt(ArgPointer(1), y);
}
