// Handlers of the bitmap built-ins: making, loading, stamping, drawing, transitions.
#include "app/builtins/BitmapBuiltins.h"

#include "app/MainLoop.h"
#include "app/builtins/BuiltinCall.h"
#include "platform/MainWindow.h"
#include "platform/PathResolver.h"
#include "platform/ScreenBuffers.h"
#include "platform/host/Font.h"
#include "scenario/ScenarioData.h"

CBitmap g_scriptBitmaps[kScriptBitmapCount];

CBitmap* ScriptBitmap(int index, bool allowScreen) {
    if (index == kScreenBitmapIndex && allowScreen) return g_screen;
    if (index < 0 || index >= kScriptBitmapCount) return nullptr;
    return &g_scriptBitmaps[index];
}

void LoadBitmapHandler() {
    CBitmap* bitmap = ScriptBitmap(ArgInt(0), false);
    if (bitmap == nullptr) {
        SetResultInt(0);
        return;
    }
    const CString file = ArgString(1);
    PathResolver& resolver = GetPathResolver();
    resolver.EnterProjectFolder();
    resolver.ChangeDirectory("DATA");
    bitmap->colorKey = kNoColorKey;
    const bool loaded = bitmap->LoadFile(file.text);
    if (loaded && ArgInt(2) != 0 && g_scenarioData != nullptr)
        bitmap->Unscramble(g_scenarioData->scenarioKey.text);
    SetResultInt(loaded ? 1 : 0);
}

namespace {

// The stamp arguments every stamp built-in starts with: dst, dx, dy, src, sx, sy, w, h.
struct StampArgs {
    CBitmap* dest;
    CBitmap* source;
    int dx, dy, sx, sy, w, h;
};

bool ReadStampArgs(StampArgs& a) {
    a.dest = ScriptBitmap(ArgInt(0), true);
    a.source = ScriptBitmap(ArgInt(3), true);
    a.dx = ArgInt(1);
    a.dy = ArgInt(2);
    a.sx = ArgInt(4);
    a.sy = ArgInt(5);
    a.w = ArgInt(6);
    a.h = ArgInt(7);
    return a.dest != nullptr && a.source != nullptr;
}

}  // namespace

void PlainStampHandler() {
    StampArgs a;
    if (ReadStampArgs(a)) a.source->PlainStamp(*a.dest, a.dx, a.dy, a.sx, a.sy, a.w, a.h);
}

void AlphaStampHandler() {
    StampArgs a;
    if (ReadStampArgs(a))
        a.source->AlphaStamp(*a.dest, a.dx, a.dy, a.sx, a.sy, a.w, a.h, ArgInt(8));
}

void DrawTextHandler() {
    CBitmap* bitmap = ScriptBitmap(ArgInt(0), true);
    if (bitmap == nullptr || g_bitmapFont == nullptr) return;
    const CString text = ArgString(3);
    bitmap->DrawText(ArgInt(1), ArgInt(2), text.text, *g_bitmapFont,
                     static_cast<uint32_t>(ArgInt(4)), ArgInt(5));
}

void BackupScreenHandler() {
    SaveScreenToBuffer(2);
}

void TransitAnimHandler() {
    PlayTransition(ArgInt(0), ArgInt(1));
}
