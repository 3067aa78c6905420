// The rewards tests' shell: the play harness with readable terms, colours and sounds, a hero
// definition whose experience and life grow with the level (100 experience a level, 10 life a
// level, five levels), painted gauge skins, and the trace collected while every modal window
// the world opens is decided at the next pump.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/MainWindow.h"
#include "platform/Trace.h"
#include "scenario/CharaData.h"
#include "tests/world/PlayHarness.h"
#include "world/model/CharaList.h"
#include "world/window/MessageWindow.h"

namespace worldtest {

constexpr int32_t kHeroDef = 3;
constexpr int32_t kHeroLevels = 5;
constexpr uint32_t kText = 0xFFFFFF;

// Skin pixel (sx, sy) of "_Graph.bmp": red = sx, so a bar's pixel tells which piece it shows
// (x below 48 filled, from 48 empty).
inline uint32_t GraphPixel(int sx, int sy) {
    return uint32_t(sx) << 16 | uint32_t(sy) << 8 | 0x80;
}

class RewardsTest : public testing::Test {
protected:
    void SetUp() override {
        CScenarioData& root = h_.Scenario();
        const std::pair<int, const char*> terms[] = {
            {1, "Magic"},  {3, "Skill"}, {5, "Party"},   {9, "Lv"},    {10, "Exp"},
            {11, "AP"},    {12, "HP"},   {13, "MP"},     {14, "Atk"},  {15, "Def"},
            {16, "MAtk"},  {17, "MDef"}, {18, "Group"},  {19, "Attr"}, {20, "State"},
            {23, "Money"}, {24, "G"},    {57, "Speed"},  {58, "Hit"},  {59, "MHit"},
            {61, "Kills"}, {62, "Down"}, {66, "Deaths"}, {25, "SkLv"},
        };
        for (const auto& [slot, text] : terms) root.terms[slot].Assign(text);
        root.systemColors[1] = kText;
        root.systemColors[3] = 0x00FF00;  // enabled
        root.systemColors[4] = 0x808080;  // disabled
        root.systemSounds[0].Assign("decide.wav");
        root.systemSounds[1].Assign("cancel.wav");
        root.systemSounds[4].Assign("levelup.wav");

        CharaSpec spec = WalkerSpec();
        spec.id = kHeroDef;
        spec.name = "Hero";
        spec.maxLevel = kHeroLevels;
        hero_ = h_.AddDef(spec);
        hero_->growth[CCharaData::kExperience] = CGrowthParam(0, 400, 1.0f);
        hero_->growth[CCharaData::kLife] = CGrowthParam(100, 140, 1.0f);
        hero_->growth[CCharaData::kMagicAttack] = CGrowthParam(8, 8, 1.0f);
        hero_->growth[CCharaData::kMagicDefense] = CGrowthParam(6, 6, 1.0f);

        g_graphSkin.Create(96, 64);
        for (int sy = 0; sy < 64; ++sy)
            for (int sx = 0; sx < 96; ++sx) g_graphSkin.pixels[sy * 96 + sx] = GraphPixel(sx, sy);
        h_.host.SetLimits(20000, 40000, 24.0 * 60 * 60 * 1000);
        SetTraceSink([this](const std::string& line) {
            trace_.push_back(line);
            presentsAt_.push_back(h_.host.PresentCount());
            if (line.rfind("window ", 0) == 0) {
                if (onWindow_) onWindow_();
                h_.host.AtPump(h_.host.PumpCount() + 1,
                               [](kestu::HeadlessHost& host) { host.Tap('Z'); });
            }
        });
    }
    void TearDown() override {
        SetTraceSink(nullptr);
        g_graphSkin.Create(1, 1);
    }

    // A hero at `level` on the map at (x, y).
    CChara* Hero(int32_t level, int32_t x = 2, int32_t y = 2) {
        return h_.Spawn(kHeroDef, x, y, 3, level);
    }
    // The lines that begin with `prefix`, in order.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& line : trace_)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    // Sound file names of the audio log, "levelup" for "sound "levelup.wav" ...".
    std::vector<std::string> Sounds() const {
        std::vector<std::string> names;
        for (const std::string& line : h_.host.AudioLines()) {
            const size_t open = line.find('"'), dot = line.find(".wav");
            if (line.rfind("sound ", 0) == 0 && open != std::string::npos &&
                dot != std::string::npos)
                names.push_back(line.substr(open + 1, dot - open - 1));
        }
        return names;
    }

    PlayHarness h_;
    CCharaData* hero_ = nullptr;
    std::vector<std::string> trace_;
    std::vector<int> presentsAt_;  // presents made before each trace line
    // Runs at each modal window's first line, while it waits (the screen shows it).
    std::function<void()> onWindow_;
};

}  // namespace worldtest
