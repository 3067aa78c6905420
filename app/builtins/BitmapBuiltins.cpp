// Handlers of the bitmap built-ins: making, loading, stamping, drawing, transitions.
#include "app/builtins/BitmapBuiltins.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "app/MainLoop.h"
#include "app/builtins/BuiltinCall.h"
#include "platform/MainWindow.h"
#include "platform/PathResolver.h"
#include "platform/ScreenBuffers.h"
#include "platform/host/Font.h"
#include "platform/host/Host.h"
#include "scenario/ScenarioData.h"

CBitmap g_scriptBitmaps[kScriptBitmapCount];

namespace {

// The screen buffer that keeps the old picture of transitions.
constexpr int kKeptScreenBuffer = 2;
// Font weights of SetBitmapFont's style bit 0.
constexpr int kRegularWeight = 400;
constexpr int kBoldWeight = 700;

uint32_t ArgColor(int i) {
    return static_cast<uint32_t>(ArgInt(i));
}

// The host file name ends in ".bmp" in any case: a script may save pictures, never replace the
// scenario, the scripts, the settings or the saves.
bool IsBitmapFileName(const std::string& hostPath) {
    const std::string name = hostPath.substr(hostPath.rfind('/') + 1);
    static constexpr char kExtension[] = ".bmp";
    constexpr size_t n = sizeof(kExtension) - 1;
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = name[name.size() - n + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kExtension[i]) return false;
    }
    return true;
}

// The folder of `hostPath`, with every symbolic link followed, is the project folder or lies
// inside it: a link inside the project must not lead a write out of it.
bool StaysInProject(const std::string& hostPath) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder =
        fs::canonical(fs::path(hostPath.substr(0, hostPath.rfind('/') + 1)), error);
    if (error) return false;
    const fs::path root = fs::canonical(fs::path(GetPathResolver().GetProjectFolder()), error);
    if (error) return false;
    auto f = folder.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f) {
        if (f == folder.end() || *f != *r) return false;
    }
    return true;
}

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

// The stamps whose further values are none, one int, one colour, or a colour and an int.
using RuleStamp = bool (CBitmap::*)(CBitmap&, int, int, int, int, int, int) const;
using AmountStamp = bool (CBitmap::*)(CBitmap&, int, int, int, int, int, int, int) const;
using ColorAmountStamp = bool (CBitmap::*)(CBitmap&, int, int, int, int, int, int, uint32_t,
                                           int) const;

void RunStamp(RuleStamp stamp) {
    StampArgs a;
    if (ReadStampArgs(a)) (a.source->*stamp)(*a.dest, a.dx, a.dy, a.sx, a.sy, a.w, a.h);
}

void RunStamp(AmountStamp stamp) {
    StampArgs a;
    if (ReadStampArgs(a)) (a.source->*stamp)(*a.dest, a.dx, a.dy, a.sx, a.sy, a.w, a.h, ArgInt(8));
}

void RunStamp(ColorAmountStamp stamp) {
    StampArgs a;
    if (ReadStampArgs(a))
        (a.source->*stamp)(*a.dest, a.dx, a.dy, a.sx, a.sy, a.w, a.h, ArgColor(8), ArgInt(9));
}

// The one bitmap (-1 to 255) that shapes, text and effects draw on.
CBitmap* TargetBitmap() {
    return ScriptBitmap(ArgInt(0), true);
}

using ShapeDraw = void (CBitmap::*)(int, int, int, int, uint32_t);

void RunShape(ShapeDraw draw) {
    if (CBitmap* bitmap = TargetBitmap())
        (bitmap->*draw)(ArgInt(1), ArgInt(2), ArgInt(3), ArgInt(4), ArgColor(5));
}

}  // namespace

CBitmap* ScriptBitmap(int index, bool allowScreen) {
    if (index == kScreenBitmapIndex && allowScreen) return g_screen;
    if (index < 0 || index >= kScriptBitmapCount) return nullptr;
    return &g_scriptBitmaps[index];
}

void InitBitmapHandler() {
    CBitmap* bitmap = ScriptBitmap(ArgInt(0), false);
    if (bitmap == nullptr) return;
    bitmap->Create(ArgInt(1), ArgInt(2));  // refused sizes keep the old picture
    bitmap->colorKey = kNoColorKey;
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
    const bool inData = resolver.ChangeDirectory("DATA");
    bitmap->colorKey = kNoColorKey;
    // Without a "DATA" folder the name would be taken from the project folder instead.
    const bool loaded = inData && bitmap->LoadFile(file.text);
    if (loaded && ArgInt(2) != 0 && g_scenarioData != nullptr)
        bitmap->Unscramble(g_scenarioData->scenarioKey.text);
    SetResultInt(loaded ? 1 : 0);
}

void SaveBitmapHandler() {
    const CBitmap* bitmap = ScriptBitmap(ArgInt(0), true);
    if (bitmap == nullptr) {
        SetResultInt(0);
        return;
    }
    const CString file = ArgString(1);
    PathResolver& resolver = GetPathResolver();
    resolver.EnterProjectFolder();
    // Place confines the name to the project folder and picks an existing case variant, so
    // "shot.bmp" replaces "SHOT.BMP" rather than adding a second picture.
    const std::optional<std::string> target = resolver.Place(file.text);
    const bool saved = target && IsBitmapFileName(*target) && StaysInProject(*target) &&
                       bitmap->SaveFile(file.text);
    SetResultInt(saved ? 1 : 0);
}

void SetColorKeyHandler() {
    if (CBitmap* bitmap = ScriptBitmap(ArgInt(0), false)) bitmap->colorKey = ArgColor(1);
}

void SplitColorHandler() {
    const uint32_t color = ArgColor(0);
    StoreOutInt(ArgPointer(1), int32_t((color >> 16) & 0xFF));
    StoreOutInt(ArgPointer(2), int32_t((color >> 8) & 0xFF));
    StoreOutInt(ArgPointer(3), int32_t(color & 0xFF));
}

namespace {

// The pixel index of (x, y) inside the bitmap, or -1; the clip rectangle plays no part.
int64_t PixelIndex(const CBitmap& bitmap, int x, int y) {
    if (bitmap.pixels == nullptr || x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height)
        return -1;
    return int64_t(y) * bitmap.width + x;
}

}  // namespace

void GetPixelHandler() {
    const CBitmap* bitmap = TargetBitmap();
    const int64_t at = bitmap != nullptr ? PixelIndex(*bitmap, ArgInt(1), ArgInt(2)) : -1;
    SetResultInt(at >= 0 ? int32_t(bitmap->pixels[at]) : 0);
}

void SetPixelHandler() {
    CBitmap* bitmap = TargetBitmap();
    const int64_t at = bitmap != nullptr ? PixelIndex(*bitmap, ArgInt(1), ArgInt(2)) : -1;
    if (at >= 0) bitmap->pixels[at] = ArgColor(3);
}

void PlainStampHandler() {
    RunStamp(&CBitmap::PlainStamp);
}
void DarkStampHandler() {
    RunStamp(&CBitmap::DarkStamp);
}
void LightStampHandler() {
    RunStamp(&CBitmap::LightStamp);
}
void HalfStampHandler() {
    RunStamp(&CBitmap::HalfStamp);
}
void DarkHalfStampHandler() {
    RunStamp(&CBitmap::DarkHalfStamp);
}
void LightHalfStampHandler() {
    RunStamp(&CBitmap::LightHalfStamp);
}
void RedStampHandler() {
    RunStamp(&CBitmap::RedStamp);
}
void GreenStampHandler() {
    RunStamp(&CBitmap::GreenStamp);
}
void BlueStampHandler() {
    RunStamp(&CBitmap::BlueStamp);
}

void ColorStampHandler() {
    StampArgs a;
    if (ReadStampArgs(a))
        a.source->ColorStamp(*a.dest, a.dx, a.dy, a.sx, a.sy, a.w, a.h, ArgColor(8));
}

void AlphaStampHandler() {
    RunStamp(&CBitmap::AlphaStamp);
}
void AlphaColorStampHandler() {
    RunStamp(&CBitmap::AlphaColorStamp);
}
void AddStampHandler() {
    RunStamp(&CBitmap::AddStamp);
}
void AddColorStampHandler() {
    RunStamp(&CBitmap::AddColorStamp);
}
void SubStampHandler() {
    RunStamp(&CBitmap::SubStamp);
}
void SubColorStampHandler() {
    RunStamp(&CBitmap::SubColorStamp);
}

void StretchStampHandler() {
    CBitmap* dest = ScriptBitmap(ArgInt(0), true);
    const CBitmap* source = ScriptBitmap(ArgInt(5), true);
    if (dest == nullptr || source == nullptr) return;
    // The mode is the smooth flag: any non-zero value asks for the smoothing stretch.
    source->StretchStamp(*dest, ArgInt(1), ArgInt(2), ArgInt(3), ArgInt(4), ArgInt(6), ArgInt(7),
                         ArgInt(8), ArgInt(9), ArgInt(10) != 0);
}

void DrawRectHandler() {
    RunShape(&CBitmap::DrawRect);
}
void FillRectHandler() {
    RunShape(&CBitmap::FillRect);
}
void DrawLineHandler() {
    RunShape(&CBitmap::DrawLine);
}
void BoldLineHandler() {
    RunShape(&CBitmap::BoldLine);
}

void SetBitmapFontHandler() {
    g_bitmapFont.reset();
    kestu::FontRequest request;
    request.face = ArgString(0).text;
    request.height = ArgInt(1);  // the font clamps script heights (0 the default, < 0 the em)
    const int style = ArgInt(2);
    request.weight = (style & 1) != 0 ? kBoldWeight : kRegularWeight;
    request.italic = (style & 2) != 0;
    g_bitmapFont = kestu::GetHost().CreateFont(request);
}

void DrawTextHandler() {
    CBitmap* bitmap = TargetBitmap();
    if (bitmap == nullptr || g_bitmapFont == nullptr) return;
    const CString text = ArgString(3);
    bitmap->DrawText(ArgInt(1), ArgInt(2), text.text, *g_bitmapFont, ArgColor(4), ArgInt(5));
}

void EffectNegaHandler() {
    if (CBitmap* bitmap = TargetBitmap()) bitmap->EffectNega();
}
void EffectMonotoneHandler() {
    if (CBitmap* bitmap = TargetBitmap()) bitmap->EffectMonotone(ArgColor(1));
}
void EffectDarknessHandler() {
    if (CBitmap* bitmap = TargetBitmap()) bitmap->EffectDarkness(ArgInt(1));
}
void EffectLightnessHandler() {
    if (CBitmap* bitmap = TargetBitmap()) bitmap->EffectLightness(ArgInt(1));
}

void BackupScreenHandler() {
    SaveScreenToBuffer(kKeptScreenBuffer);
}

void RestoreScreenHandler() {
    RestoreScreenFromBuffer(kKeptScreenBuffer);
}

void TransitAnimHandler() {
    PlayTransition(ArgInt(0), ArgInt(1));
}
