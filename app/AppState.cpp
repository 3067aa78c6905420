// The application's state of a running game.
#include "app/AppState.h"

CMessageWindow g_scriptWindow;
int32_t g_transitX = 0;
int32_t g_transitY = 0;
int32_t g_transitH = 0;
int32_t g_transitDir = 0;

namespace {

// A new game's script window: at cell (9, 23), 20 x 5 cells, translucent with scroll marks.
constexpr int32_t kScriptWindowX = 9;
constexpr int32_t kScriptWindowY = 23;
constexpr int32_t kScriptWindowW = 20;
constexpr int32_t kScriptWindowH = 5;
constexpr int32_t kScriptWindowFlags = 3;

}  // namespace

void ResetScriptWindow() {
    g_scriptWindow.Init(kScriptWindowX, kScriptWindowY, kScriptWindowW, kScriptWindowH,
                        kScriptWindowFlags);
}
