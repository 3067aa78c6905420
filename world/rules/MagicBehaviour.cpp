// The game world's bodies of the magic records that every kind shares: the description's
// costs, attribute and requirements, the plain magic's casting, and the disorder line of the
// attack and heal kinds; with the heading, power, range and area lines the kinds put together.
#include "platform/Format.h"
#include "platform/Sound.h"
#include "scenario/Accessors.h"
#include "scenario/AttributeData.h"
#include "scenario/MagicData.h"
#include "world/WorldTexts.h"
#include "world/model/Chara.h"
#include "world/model/CharaNodes.h"
#include "world/model/UseLog.h"
#include "world/rules/MagicCasting.h"
#include "world/view/View.h"
#include "world/view/ViewEffects.h"
#include "world/window/MessageWindow.h"

// The records' vtables live in the scenario library and name these bodies, but no world code
// names them: the world's link options ask for this symbol, which brings the file in.
extern "C" const int kestu_world_magic_behaviour = 1;

namespace {

// CheckRequirements' bits.
constexpr int32_t kLevelTooLow = 1;
constexpr int32_t kSkillMissing = 2;

uint32_t MetColour(bool met) {
    return met ? GetEnabledColor() : GetDisabledColor();
}

// "消費<term>: <cost>" for a non-zero cost, disabled when the gauge cannot pay it.
void DescribeCost(CMessageWindow* window, const char* term, int32_t cost, float current) {
    if (cost == 0) return;
    window->PushString(FormatString(kMagicCostFormat, term, cost),
                       MetColour(!(current - float(cost) < 0.0f)), 0);
}

// The disorder-effect line, shared by the attack and the heal kinds: only with links.
void DescribeDisorderEffects(CMessageWindow* window, CDisorderLink* links) {
    if (links == nullptr) return;
    window->PushString(FormatString(kMagicDisorderEffectFormat, GetTermDisorder()), GetTextColor(),
                       0);
    ListDisorderLinks(links, window);
    window->PushString("\n", GetTextColor(), 0);
}

}  // namespace

void DescribeMagicHeading(CMessageWindow* window, const CMagicData& magic, const char* kindTerm) {
    window->SetAlign(1);
    window->PushString(FormatString("%s\n", magic.name.text), GetTextColor(), 0);
    window->SetAlign(0);
    window->PushString(FormatString("%s: %s\n", GetTermMagicKind(), kindTerm), GetTextColor(), 0);
}

void DescribePowerAndRange(CMessageWindow* window, bool withChara, const char* powerTerm,
                           int32_t percentage, float power, int32_t minRange, int32_t maxRange,
                           int32_t rangeFactor) {
    const uint32_t colour = GetTextColor();
    const float amount = float(percentage) * power / 100.0f;
    const float bonus = float(rangeFactor) * power / 100.0f;
    const float reach = float(maxRange) + bonus;
    if (withChara) {
        window->PushString(FormatString("%s: %.1f (%.1f*%d%%)\n", powerTerm, double(amount),
                                        double(power), percentage),
                           colour, 0);
        window->PushString(FormatString("%s: %.1f\n", GetTermMinRange(), double(minRange)), colour,
                           0);
        window->PushString(FormatString("%s: %.1f (%.1f%+.1f)\n", GetTermMaxRange(), double(reach),
                                        double(maxRange), double(bonus)),
                           colour, 0);
        window->PushString(FormatString("%s: %d%%\n", GetTermRangeFactor(), rangeFactor), colour,
                           0);
    } else {
        window->PushString(FormatString("%s: %.1f\n", powerTerm, double(amount)), colour, 0);
        window->PushString(FormatString("%s: %.1f\n", GetTermMinRange(), double(minRange)), colour,
                           0);
        window->PushString(FormatString("%s: %.1f\n", GetTermMaxRange(), double(reach)), colour, 0);
    }
}

void DescribeArea(CMessageWindow* window, int32_t degrees, int32_t targetAll, const char* ownSide) {
    window->PushString(FormatString(kMagicSpreadAngleFormat, GetTermSpreadAngle(), degrees),
                       GetTextColor(), 0);
    window->PushString(
        FormatString("%s: %s\n", GetTermTarget(), targetAll != 0 ? kMagicEveryoneText : ownSide),
        GetTextColor(), 0);
}

// ---- Every kind -----------------------------------------------------------------------------

void CMagicData::Describe(CMessageWindow* window, CChara* chara, int, float) {
    const uint32_t text = GetTextColor();
    if (kind.value == kPlain) {
        // The other kinds wrote their own heading.
        window->SetAlign(1);
        window->PushString(FormatString("%s\n", name.text), text, 0);
        window->SetAlign(0);
    }
    if (chara != nullptr) {
        DescribeCost(window, GetTermHp(), lifeCost.value, chara->life);
        DescribeCost(window, GetTermMp(), magicCost.value, chara->magicGauge);
    }
    window->PushString(FormatString("%s: ", GetTermAttribute()), text, 0);
    if (const auto* a = static_cast<const CAttributeData*>(attribute.record))
        window->PushString(a->name.text, a->color, 0);
    else
        window->PushString("-", text, 0);
    if (chara != nullptr) {
        const int32_t unmet = chara->CheckRequirements(requiredLevel.value, prerequisites);
        window->PushString(
            FormatString(kMagicRequiredLevelFormat, GetTermLevel(), requiredLevel.value),
            MetColour((unmet & kLevelTooLow) == 0), 0);
        window->PushString(FormatString(kMagicRequiredSkillsFormat, GetTermSkill()),
                           MetColour((unmet & kSkillMissing) == 0), 0);
        ListPrerequisites(prerequisites, window, chara);
    }
    if (description.length > 0) {
        window->PushString("\n\n", text, 0);
        window->PushString(description.text, text, 0);
    }
}

// The plain magic: the name, the view there and back, the costs and the use record; no target,
// window or trail.
int CMagicData::Execute(int, int, CChara* caster, int, float, bool free) {
    if (caster == nullptr) return 0;
    PlaySoundFile(castSound, false);
    PopupMagicName(caster, *this);
    float x = 0, y = 0, z = 0;
    caster->GetWorldPos(&x, &y, &z);
    const int32_t fromX = g_renderOriginX, fromY = g_renderOriginY;
    SetRenderCenterPoint(x, y, z);
    const int32_t toX = g_renderOriginX, toY = g_renderOriginY;
    PlayMagicViewEffect(fromX, fromY, toX, toY, kMagicViewFrames, screenEffect.value);
    PlaySoundFile(effectSound, false);
    PayForCasting(caster, *this, free);
    PlayMagicViewEffect(toX, toY, fromX, fromY, kMagicViewFrames,
                        ReverseScreenEffect(screenEffect.value));
    AddMagicUseRecord(caster, this);
    return 1;
}

// ---- The attack and heal bases: one line of disorder effects ------------------------------

void CAttackMagicData::Describe(CMessageWindow* window, CChara*, int, float) {
    DescribeDisorderEffects(window, disorders);
}

void CHealMagicData::Describe(CMessageWindow* window, CChara*, int, float) {
    DescribeDisorderEffects(window, disorders);
}
