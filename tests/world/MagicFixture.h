// The magic tests' shell on the play harness: the default terms, the colours, two hostile
// groups, a hero and foes on the map, magic records made in code, the window trace lines (which
// the scripted keys of the host's schedule watch), the sound lines, and hooks at the pumps of
// a casting.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MainWindow.h"
#include "platform/Trace.h"
#include "scenario/GroupData.h"
#include "scenario/MagicData.h"
#include "scenario/ScenarioDefaults.h"
#include "tests/world/PlayHarness.h"
#include "tests/world/RulesFixture.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Group.h"
#include "world/model/UseLog.h"
#include "world/view/Trails.h"
#include "world/view/View.h"

namespace worldtest {

class MagicTest : public testing::Test {
protected:
    static constexpr uint32_t kText = 0xFFFFFF;

    void SetUp() override {
        CScenarioData& root = h.Scenario();
        for (int t = 0; t < kTermCount; ++t) root.terms[t].Assign(kTermDefaults[t].text);
        root.terms[12].Assign("HP");
        root.terms[13].Assign("MP");
        root.systemColors[1] = kText;
        root.systemColors[3] = 0x00FF00;  // enabled
        root.systemColors[4] = 0x808080;  // disabled
        root.systemColors[7] = 0xFF0000;  // damage
        root.systemColors[9] = 0x00FFFF;  // recovery
        groupA_ = NamedRecord<CGroupData>(1, "A");
        groupB_ = NamedRecord<CGroupData>(2, "B");
        groupA_->relations = RelationEntry(groupB_, CGroupRelationNode::kHostile);
        groupB_->relations = RelationEntry(groupA_, CGroupRelationNode::kHostile);
        root.groupList = Chained<CGroupData>({groupA_, groupB_});
        a_ = std::make_unique<CGroup>(groupA_);
        b_ = std::make_unique<CGroup>(groupB_);
        SetTraceSink([this](const std::string& line) {
            trace_.push_back(line);
            h.host.NoteTraceLine(line);
        });
    }
    void TearDown() override {
        SetTraceSink(nullptr);
        delete g_trails;  // none should be left: every casting runs its trails out
        g_trails = nullptr;
    }

    // A walker of group A (or B) at (x, y) facing dir: life 100, magic gauge 20, action gauge
    // 10, every cast a hit, no magic defence.
    CChara* Member(CGroup* group, int32_t x, int32_t y, int32_t dir) {
        CChara* c = h.Spawn(kWalker, x, y, dir);
        EXPECT_NE(c, nullptr);
        c->SetGroup(group);
        c->magicHitRate = 100;
        c->magicDefense = 0;
        c->defense = 0;  // a magic without attribute hits as a plain blow
        c->magicAttack = 10;
        return c;
    }
    CChara* Hero(int32_t x, int32_t y, int32_t dir) { return Member(a_.get(), x, y, dir); }
    CChara* Foe(int32_t x, int32_t y) { return Member(b_.get(), x, y, 0); }

    // Magic with sounds and costs of their own, 100 %, trail style 0.
    template <class Kind>
    std::unique_ptr<Kind> Magic(const char* name) {
        CMagicData base(name);
        base.castSound.Assign("cast.wav");
        base.effectSound.Assign("effect.wav");
        base.lifeCost.value = 3;
        base.magicCost.value = 4;
        return std::make_unique<Kind>(base);
    }
    std::unique_ptr<CAreaAttackMagicData> Area(int32_t degrees, int32_t min, int32_t max) {
        auto m = Magic<CAreaAttackMagicData>("Blaze");
        m->area.spreadAngle.value = degrees;
        m->area.minRange.value = min;
        m->area.maxRange.value = max;
        return m;
    }
    std::unique_ptr<CSingleAttackMagicData> Single(int32_t min, int32_t max) {
        auto m = Magic<CSingleAttackMagicData>("Bolt");
        m->single.minRange.value = min;
        m->single.maxRange.value = max;
        return m;
    }

    void Schedule(const std::string& text) {
        std::string error;
        ASSERT_TRUE(h.host.LoadSchedule(text, error)) << error;
    }
    // The window's lines: push, option and window.
    std::vector<std::string> WindowLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : trace_)
            if (line.rfind("push ", 0) == 0 || line.rfind("option ", 0) == 0 ||
                line.rfind("window ", 0) == 0)
                lines.push_back(line);
        return lines;
    }
    std::vector<std::string> SoundLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : h.host.AudioLines())
            if (line.rfind("sound ", 0) == 0) lines.push_back(line);
        return lines;
    }
    // The sounds of the test's magic records.
    std::vector<std::string> MagicSounds() const {
        std::vector<std::string> lines;
        for (const std::string& line : SoundLines())
            if (line.find("cast.wav") != std::string::npos ||
                line.find("effect.wav") != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    // Runs `f` at the first pump of the trail loop of a casting without windows that starts
    // now: after the 7 frames of the view effect, with the trails made and not yet updated.
    void AtTrailLoop(std::function<void()> f) {
        h.host.AtPump(h.host.PumpCount() + kViewPumps + 1, [f](kestu::HeadlessHost&) { f(); });
    }
    static std::vector<CTrailEffect*> Trails() {
        std::vector<CTrailEffect*> made;  // in the order they were made
        for (CTrailEffect* t = g_trails; t != nullptr; t = t->Next()) made.insert(made.begin(), t);
        return made;
    }
    // The render origin that centres the view on a point.
    static std::pair<int32_t, int32_t> OriginFor(float x, float y, float z) {
        const int32_t ox = g_renderOriginX, oy = g_renderOriginY;
        SetRenderCenterPoint(x, y, z);
        const std::pair<int32_t, int32_t> origin{g_renderOriginX, g_renderOriginY};
        g_renderOriginX = ox;
        g_renderOriginY = oy;
        return origin;
    }
    static std::pair<int32_t, int32_t> Origin() { return {g_renderOriginX, g_renderOriginY}; }
    static std::vector<uint32_t> ScreenPixels() {
        return std::vector<uint32_t>(g_screen->pixels,
                                     g_screen->pixels + size_t(g_screen->width) * g_screen->height);
    }
    static int UseRecords() { return CRecord::Count(g_useRecords); }

    static constexpr int kViewPumps = 7;
    // Keys for a selection once its options can be chosen (a frame after it first shows).
    static constexpr const char* kChoose = "on \"window select\" tap 0xFF\n+2 tap Z\n";
    static constexpr const char* kCancel = "on \"window select\" tap 0xFF\n+2 tap X\n";

    PlayHarness h;
    CGroupData* groupA_ = nullptr;
    CGroupData* groupB_ = nullptr;
    std::unique_ptr<CGroup> a_, b_;
    std::vector<std::string> trace_;
};

}  // namespace worldtest
