// Handlers of the message-window built-ins: the script's window placed, filled and shown as a
// paged message, a cursor menu or a number entry, and an item or face picture in a window of
// its own.
#pragma once

void InitWindowHandler();
void ResetWindowHandler();
void ClearWindowHandler();
void SetWindowWrapHandler();
void SetWindowAlignHandler();
void SetWindowIndentHandler();
void SetWindowGraphHandler();
void PushOptionHandler();
void PushStringHandler();
void MessageHandler();
void SelectHandler();
void InputNumberHandler();
void DrawItemHandler();
void DrawFaceHandler();
