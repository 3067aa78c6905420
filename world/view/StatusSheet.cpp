// The status sheet: a character's level, experience, gauges, values, attributes, disorders,
// faction, party, speed, hit rates and counts, with its face beside it.
#include "platform/Format.h"
#include "scenario/Accessors.h"
#include "scenario/CharaData.h"
#include "scenario/GroupData.h"
#include "world/WorldTexts.h"
#include "world/model/Chara.h"
#include "world/model/CharaNodes.h"
#include "world/model/Group.h"
#include "world/model/ItemContainer.h"
#include "world/model/Party.h"
#include "world/view/ViewEffects.h"
#include "world/window/MessageWindow.h"
#include "world/window/WorldMath.h"

namespace {

constexpr int32_t kSheetCells = 20;
constexpr int32_t kSheetFlags = 3;  // translucent, scroll marks
// Two more than the sheet's 20 cells, so the face window starts beyond the sheet's right side
// instead of over its text.
constexpr int32_t kFaceOffsetX = 22;
constexpr int32_t kBarWidth = 20;
constexpr int32_t kAlignLeft = 0;
constexpr int32_t kAlignCentre = 1;
constexpr int32_t kAlignRight = 2;
// The bars' style rows.
constexpr int32_t kExpStyle = 0;
constexpr int32_t kActionStyle = 1;
constexpr int32_t kLifeStyle = 2;
constexpr int32_t kMagicStyle = 3;

// A gauge value as the bars take it: in hundredths, rounded.
int32_t BarUnits(float value) {
    // The added half makes the conversion round: 7.256 becomes 725.6, then 726.1, and ends as 726.
    return ToIntSaturated(value * 100.0f + 0.5f);
}

void Push(CMessageWindow& window, const char* text) {
    window.PushString(text, GetTextColor(), 0);
}

// "term: current/max", with base and bonus when the max is not the base alone; then its bar.
void GaugeLines(CMessageWindow& window, const char* term, float current, float max, float base,
                int32_t style) {
    // The comparison is exact, so even a bonus too small to print takes the long form and reads
    // +0.0. The sign comes from the format: a max of 120 on a base of 100 gives (100.0+20.0), a
    // max of 80 gives (100.0-20.0).
    if (max == base)
        Push(window, FormatString("\n%s: %.1f/%.1f\n", term, current, max));
    else
        Push(window,
             FormatString("\n%s: %.1f/%.1f (%.1f%+.1f)\n", term, current, max, base, max - base));
    // Both numbers go through the same scaling, so the bar keeps the proportion of current to max.
    // The text before it ends in a newline, which gives the bar a line of its own.
    window.PushGraph(kBarWidth, kAlignRight, style, BarUnits(current), BarUnits(max));
}

// "term: value", with base and bonus when the value is not the base alone.
void ValueLine(CMessageWindow& window, const char* term, float value, float base) {
    // The newline stands in front of the text, so each line ends the one before it and the last
    // line of the sheet leaves no empty line behind.
    if (value == base)
        Push(window, FormatString("\n%s: %.1f", term, value));
    else
        Push(window, FormatString("\n%s: %.1f (%.1f%+.1f)", term, value, base, value - base));
}

}  // namespace

void CChara::StatusSheet(int32_t x, int32_t y) {
    CMessageWindow window;
    window.Init(x, y, kSheetCells, kSheetCells, kSheetFlags);
    window.Draw();

    const int32_t levels = MaxLevel();
    // Experience needed for a level, read from the character data's growth curve; without data
    // every level needs 0.
    auto expAt = [&](int32_t at) {
        return data != nullptr ? float(data->growth[CCharaData::kExperience].ValueAt(at, levels))
                               : 0.0f;
    };
    // At the top level there is no further step, so the level itself is looked up and next equals
    // reached.
    const float next = expAt(level < levels ? level + 1 : level);
    const float reached = expAt(level);

    window.SetAlign(kAlignCentre);
    Push(window, FormatString("%s\n", name.text));
    window.SetAlign(kAlignLeft);
    Push(window, FormatString("%s: %d", GetTermLevel(), level));
    Push(window, FormatString("\n%s: %.1f/%.1f\n", GetTermExp(), exp, next));
    // The text shows total experience, the bar only the part gained within this level. If the
    // level began at 100 and the next needs 250, 160 reads 160.0/250.0 while the bar gets 60 of
    // 150. At the top level the bar's max is 0.
    window.PushGraph(kBarWidth, kAlignRight, kExpStyle, BarUnits(exp - reached),
                     BarUnits(next - reached));
    GaugeLines(window, GetTermAp(), actionGauge, actionGaugeMax, actionGaugeBase, kActionStyle);
    GaugeLines(window, GetTermHp(), life, lifeMax, lifeBase, kLifeStyle);
    GaugeLines(window, GetTermMp(), magicGauge, magicGaugeMax, magicGaugeBase, kMagicStyle);
    Push(window, FormatString("\n%s: %d%s", GetTermMoney(),
                              inventory != nullptr ? inventory->money : 0, GetTermCurrency()));
    ValueLine(window, GetTermAttack(), attack, attackBase);
    ValueLine(window, GetTermDefense(), defense, defenseBase);
    ValueLine(window, GetTermMagicAttack(), magicAttack, magicAttackBase);
    ValueLine(window, GetTermMagicDefense(), magicDefense, magicDefenseBase);

    Push(window, FormatString("\n%s: ", GetTermAttribute()));
    ListAttributeNames(data != nullptr ? data->attributes : nullptr, &window);
    Push(window, FormatString("\n%s: ", GetTermDisorder()));
    // The negated test also catches a NaN life. Both conditions must hold: a character with no
    // life left that still has a cell gets its disorders listed.
    if (!(life > 0) && cell == nullptr)
        Push(window, GetTermIncapacitated());
    else
        ListDisorderNames(disorders, &window);

    // The group and its record can each be missing; either way the label stays with an empty name.
    const CGroupData* groupRecord = group != nullptr ? group->record : nullptr;
    Push(window, FormatString("\n%s: %s", GetTermFaction(),
                              groupRecord != nullptr ? groupRecord->name.text : ""));
    Push(window,
         FormatString("\n%s: %s", GetTermParty(), party != nullptr ? party->name.text : ""));

    if (speed == speedBase)
        Push(window, FormatString(kWalkSpeedFormat, GetTermWalkSpeed(), speed));
    else
        Push(window, FormatString(kWalkSpeedBonusFormat, GetTermWalkSpeed(), speed, speedBase,
                                  speed - speedBase));
    // Unlike the values above, the bonus is shown as a factor, not a difference: a rate of 100 on
    // a base of 80 reads 100.0% (80.0%*125.0%).
    if (hitRate == hitRateBase)
        Push(window, FormatString("\n%s: %.1f%%", GetTermAttackHitRate(), hitRate));
    else
        Push(window, FormatString("\n%s: %.1f%% (%.1f%%*%.1f%%)", GetTermAttackHitRate(), hitRate,
                                  hitRateBase, hitRate * 100 / hitRateBase));
    Push(window, FormatString("\n%s: %.1f%%", GetTermMagicHitRate(), magicHitRate));
    Push(window, FormatString("\n%s: %d", GetTermKillCount(), kills));
    Push(window, FormatString("\n%s: %d", GetTermDeathCount(), deaths));

    CMessageWindow faceWindow;
    // The face goes up before Message runs, so it stands beside the sheet meanwhile. The result is
    // kept because only a face window that was shown is hidden again.
    const bool faceShown = ShowFaceWindow(faceWindow, x + kFaceOffsetX, y, face);
    window.Message(false);
    if (faceShown) faceWindow.Hide();
    window.Hide();
}
