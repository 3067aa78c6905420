// Experience and the level-up: the gauges grow, the status is recalculated and the definition's
// skills and magic of the new level are learned; the player's side sees every step.
#include <optional>

#include "platform/Format.h"
#include "platform/FrameStep.h"
#include "scenario/Accessors.h"
#include "scenario/CharaData.h"
#include "scenario/MagicData.h"
#include "scenario/SkillData.h"
#include "world/WorldTexts.h"
#include "world/model/Chara.h"
#include "world/model/CharaNodes.h"
#include "world/model/MagicEntry.h"
#include "world/model/Map.h"
#include "world/view/Particles.h"
#include "world/view/View.h"
#include "world/window/MessageWindow.h"

namespace {

// Where the level-up window and what it opens stand, in cells.
constexpr int32_t kLevelWindowX = 4;
constexpr int32_t kLevelWindowY = 1;
constexpr int32_t kLevelWindowWidth = 20;
constexpr int32_t kLevelWindowHeight = 3;
constexpr int32_t kInfoX = 4;
constexpr int32_t kInfoY = 6;

// The map as it stands, without animation, so the messages have a current picture behind them.
void RenderStill() {
    if (g_currentMap != nullptr)
        g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 0);
    UpdateSpriteParticles(0);
    UpdateTextParticles(0);
    SyncFrame();
    FlipScreen();
}

// The window shows `text` alone, in the text colour.
void Announce(CMessageWindow& window, const char* text) {
    window.Draw();
    window.Clear();
    window.PushString(text, GetTextColor(), 0);
    window.Show();
}

}  // namespace

void CChara::GainExp(float amount) {
    const bool side = IsPlayerSide();
    // NaN from the data counts as negative: it would leave the experience NaN for good.
    if (!(amount >= 0)) return;
    exp += amount;
    if (data == nullptr) return;

    const int32_t levels = MaxLevel();
    auto curve = [&](int k, int32_t at) { return float(data->growth[k].ValueAt(at, levels)); };
    // The window is made with the first level reached: most gains reach none, and a fight
    // gains experience with every hit.
    std::optional<CMessageWindow> shown;
    while (level < levels && curve(CCharaData::kExperience, level + 1) <= exp) {
        if (!shown) {
            shown.emplace();
            shown->Init(kLevelWindowX, kLevelWindowY, kLevelWindowWidth, kLevelWindowHeight, 1);
            RenderStill();
        }
        CMessageWindow& window = *shown;
        // The gauges grow with the level of a living character only: the experience of a hit
        // that its reflection killed it by would raise it again half faded.
        const bool alive = life > 0;
        const float lifeGrowth =
            curve(CCharaData::kLife, level + 1) - curve(CCharaData::kLife, level);
        if (alive && lifeGrowth > 0) life += lifeGrowth;
        const float magicGrowth =
            curve(CCharaData::kMagicGauge, level + 1) - curve(CCharaData::kMagicGauge, level);
        if (alive && magicGrowth > 0) magicGauge += magicGrowth;
        ++level;
        PlayLevelUpSound();
        RecalcStatus();

        if (side) {
            Announce(window, FormatString(kLevelUpFormat, messageName.text, level));
            StatusSheet(kInfoX, kInfoY);
            window.Hide();
        }
        for (const CRecord* r = data->skills; r != nullptr; r = r->next) {
            const auto* entry = static_cast<const CSkillLevelNode*>(r);
            auto* skill = static_cast<CSkillData*>(entry->ref.record);
            if (skill == nullptr || entry->learnLevel.value > level) continue;
            const int32_t skillLevel = entry->skillLevel.value;
            if (GainSkill(skill, skillLevel, true) != 0 || !side) continue;
            Announce(window, FormatString(kSkillLearnedFormat, messageName.text, GetTermSkill(),
                                          skill->name.text, skillLevel));
            if (auto* node = static_cast<CLearnedSkillNode*>(FindListNodeByValue(skills, skill)))
                node->ShowInfo(kInfoX, kInfoY, this);
            window.Hide();
        }
        for (const CRecord* r = data->magic; r != nullptr; r = r->next) {
            const auto* entry = static_cast<const CMagicLevel*>(r);
            auto* spell = static_cast<CMagicData*>(entry->ref.record);
            if (spell == nullptr || entry->learnLevel.value > level) continue;
            if (GainMagic(spell) != 0 || !side) continue;
            Announce(window, FormatString(kMagicLearnedFormat, messageName.text, GetTermMagic(),
                                          spell->name.text));
            if (auto* learned = static_cast<CMagicEntry*>(FindListNodeByValue(magic, spell)))
                learned->ShowInfo(kInfoX, kInfoY, this);
            window.Hide();
        }
    }
}
