// The character tests' shell: the world harness (its scenario, screen and map kinds) on the
// headless host, character definitions made in code, a field of walkable cells, and a clean
// world after each test: no character, list, particle or use record left behind.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/host/headless/HeadlessHost.h"
#include "scenario/CharaData.h"
#include "script/runtime/HandleTable.h"
#include "tests/world/WorldHarness.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/TargetOrigin.h"
#include "world/model/UseLog.h"
#include "world/view/Particles.h"

namespace worldtest {

// A definition whose every curve runs linearly from `start` at level 1 to `end` at the highest
// level, figure height `figure` (0: no graphic set).
inline std::unique_ptr<CCharaData> MakeCharaData(const char* name, int32_t highest = 10,
                                                 int32_t start = 10, int32_t end = 100,
                                                 uint32_t figure = 2) {
    auto data = std::make_unique<CCharaData>(name);
    data->highestLevel.value = highest;
    for (CGrowthParam& g : data->growth) g = CGrowthParam(start, end, 1.0f);
    if (figure != 0) {
        auto* set = new CCharaGraphicSet;
        set->frameCount[0] = 1;
        set->frames[0] = new CCharaGraphic;
        set->frames[0]->height = figure;
        data->graphicSets = set;
        data->graphicSetCount = 1;
    }
    return data;
}

// The live character a handle names, null when it is stale.
inline CChara* Resolve(uint32_t handle) {
    return g_handleTable.Resolve<CChara>(handle, kCharaHandleType);
}

class CharaTest : public testing::Test {
protected:
    void SetUp() override {
        // 6 x 6 cells of ground of height 1.
        auto* map = new CMap(6, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                PutStack(*map, x, y, NewSurface(harness_, x, y, 0, 1, kGround));
        harness_.UseMap(map);
        data_ = MakeCharaData("hero");
    }
    void TearDown() override {
        ClearMapCharas();
        ClearRegisteredCharas();
        ClearTargetCharas();
        for (CChara* c : loose_) delete c;
        g_currentChara = nullptr;
        g_targetOrigin = nullptr;
        ClearTextParticles();
        ClearUseRecords();
    }

    // A living character of the test's definition, owned by the test until a list takes it.
    CChara* NewChara(int32_t level = 1) { return new CChara(data_.get(), level); }
    // One the test deletes itself at the end (never given to a list that owns it).
    CChara* LooseChara() {
        loose_.push_back(NewChara());
        return loose_.back();
    }
    // A new living character on the map at (x, y), or null when it could not stand there.
    CChara* Placed(int32_t x, int32_t y) {
        CChara* c = NewChara();
        if (c->PutOnMap(x, y, -1, 0, 0)) return c;
        delete c;
        return nullptr;
    }

    kestu::HeadlessHost host_;
    kestu::ScopedHost scoped_{host_};
    WorldHarness harness_;
    std::unique_ptr<CCharaData> data_;
    std::vector<CChara*> loose_;
};

}  // namespace worldtest
