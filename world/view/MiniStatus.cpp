// The mini status window: a name line and gauge bars per character, at the right of the screen.
#include "world/view/MiniStatus.h"

#include "platform/Format.h"
#include "scenario/Accessors.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Party.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

CMessageWindow g_miniStatusWindow;

namespace {

constexpr int32_t kMiniStatusX = 32;
constexpr int32_t kMiniStatusWidth = 6;
constexpr int32_t kAloneY = 24;
constexpr int32_t kAloneHeight = 4;
// A party's window grows upwards by two cells a member, its bottom where the lone one's is.
constexpr int32_t kPartyBottom = 26;
constexpr int32_t kMemberCells = 2;
constexpr int32_t kTranslucent = 1;
constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignCentre = 1;
constexpr int32_t kBarWidth = 6;
constexpr int32_t kActionStyle = 1;
constexpr int32_t kLifeStyle = 2;
constexpr int32_t kMagicStyle = 3;

// A gauge value as the bars take it: in hundredths, rounded.
int32_t BarUnits(float value) {
    return ToIntSaturated(value * 100.0f + 0.5f);
}

void Bar(CMessageWindow* window, int32_t style, float value, float max) {
    window->PushGraph(kBarWidth, kAlignLeft, style, BarUnits(value), BarUnits(max));
    window->PushString("\n", GetTextColor(), 0);
}

// Sets the window up when its height is not yet `height`; then draws it anew with the lines
// `fill` pushes.
template <class Fill>
void ShowIn(CMessageWindow* window, int32_t y, int32_t height, Fill fill) {
    if (window->h != height) {
        window->Init(kMiniStatusX, y, kMiniStatusWidth, height, kTranslucent);
        window->SetAlign(kAlignCentre);
        window->wrap = 0;
    }
    window->Draw();
    window->Clear();
    fill();
    window->Show();
}

}  // namespace

void CChara::ShowMiniStatusLines(CMessageWindow* window) {
    if (this == g_currentChara) {
        window->PushString(FormatString("%s\n", messageName.text), GetHighlightColor(), 0);
        Bar(window, kActionStyle, actionGauge, actionGaugeMax);
        Bar(window, kLifeStyle, life, lifeMax);
        Bar(window, kMagicStyle, magicGauge, magicGaugeMax);
    } else {
        window->PushString(FormatString("%s\n", messageName.text), GetTextColor(), 0);
        Bar(window, kLifeStyle, life, lifeMax);
    }
}

void CParty::ShowMiniStatus(CMessageWindow* window) {
    const int32_t n = MemberCount();
    ShowIn(window, kPartyBottom - kMemberCells * n, kMemberCells * n + 2, [&] {
        for (CCharaList* m = members; m != nullptr; m = m->Next())
            if (m->Chara() != nullptr) m->Chara()->ShowMiniStatusLines(window);
    });
}

void ShowMiniStatus() {
    if (g_currentChara == nullptr) return;
    if (g_currentChara->party != nullptr) {
        g_currentChara->party->ShowMiniStatus(&g_miniStatusWindow);
        return;
    }
    ShowIn(&g_miniStatusWindow, kAloneY, kAloneHeight,
           [] { g_currentChara->ShowMiniStatusLines(&g_miniStatusWindow); });
}
