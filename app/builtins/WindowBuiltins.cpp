// The message-window built-ins: thin layers over the script's window; every showing draws the
// window, runs its loop and takes the window off again.
#include "app/builtins/WindowBuiltins.h"

#include <cstdint>

#include "app/AppState.h"
#include "app/builtins/BuiltinCall.h"
#include "platform/CString.h"
#include "scenario/ItemData.h"
#include "scenario/ScenarioData.h"
#include "world/view/ViewEffects.h"
#include "world/window/MessageWindow.h"

void InitWindowHandler() {
    g_scriptWindow.Init(ArgInt(0), ArgInt(1), ArgInt(2), ArgInt(3), ArgInt(4));
}

void ResetWindowHandler() {
    ResetScriptWindow();
}

void ClearWindowHandler() {
    g_scriptWindow.Clear();
}

void SetWindowWrapHandler() {
    g_scriptWindow.wrap = ArgInt(0) != 0 ? 1 : 0;
}

void SetWindowAlignHandler() {
    g_scriptWindow.SetAlign(ArgInt(0));
}

void SetWindowIndentHandler() {
    g_scriptWindow.SetIndent(ArgInt(0));
}

void SetWindowGraphHandler() {
    g_scriptWindow.PushGraph(ArgInt(0), ArgInt(1), ArgInt(2), ArgInt(3), ArgInt(4));
}

void PushOptionHandler() {
    g_scriptWindow.PushOption(ArgInt(0));
}

void PushStringHandler() {
    const CString text = ArgString(0);
    g_scriptWindow.PushString(text.text, static_cast<uint32_t>(ArgInt(1)), ArgInt(2));
}

void MessageHandler() {
    g_scriptWindow.Draw();
    const int answer = g_scriptWindow.Message(true);
    g_scriptWindow.Hide();
    SetResultInt(answer);
}

void SelectHandler() {
    g_scriptWindow.Draw();
    intptr_t value = 0;
    const int answer = g_scriptWindow.Select(ArgInt(0), ArgInt(1), &value, 0);
    g_scriptWindow.Hide();
    // A selection over options always ends on one (the cancel index names one too) and gives
    // its value; without options there is none to give.
    if (answer >= 0) StoreOutInt(ArgPointer(2), static_cast<int32_t>(value));
    SetResultInt(answer);
}

void InputNumberHandler() {
    g_scriptWindow.Draw();
    const int answer = g_scriptWindow.InputNumber(ArgInt(0), ArgInt(1));
    g_scriptWindow.Hide();
    SetResultInt(answer);
}

// DrawItem and DrawFace leave their picture on the screen: the window is dropped without
// putting back what it covered.
void DrawItemHandler() {
    const int32_t id = ArgInt(2);
    const auto* item =
        id >= 1 && g_scenarioData != nullptr
            ? static_cast<const CItemData*>(CRecord::FindById(g_scenarioData->itemList, id))
            : nullptr;
    if (item == nullptr) {
        SetResultInt(0);
        return;
    }
    CMessageWindow window;
    SetResultInt(item->DrawPicture(window, ArgInt(0), ArgInt(1)));
}

void DrawFaceHandler() {
    CMessageWindow window;
    SetResultInt(ShowFaceWindow(window, ArgInt(0), ArgInt(1), ArgInt(2)));
}
