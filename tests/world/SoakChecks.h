// The fight soak's checks after every frame, for every run of fighters on their own: the map
// parts' list links, the characters' own links and the map list's index agree, each character on a
// cell was visited by the frame's walk, gauges lie in range, no reference leads to a character that
// is gone and a type-4 fighter keeps its cell. And a small screen that keeps the render pass cheap.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>

#include "platform/Bitmap.h"
#include "platform/MainWindow.h"
#include "scenario/CharaData.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Map.h"

namespace worldtest {

// On the map list: the index answers, once CheckLinks has found it agrees with the list.
inline bool Listed(const CChara* c) {
    return IsMapChara(c);
}

// How many nodes of the map parts' lists name each character, and that every character's own
// links lead to its nodes; the map list's index and grid agree with the list.
inline void CheckLinks() {
    ASSERT_TRUE(MapCharasAreConsistent());
    std::map<const CChara*, int> nodes;
    for (int32_t y = 0; y < g_currentMap->height; ++y) {
        for (int32_t x = 0; x < g_currentMap->width; ++x) {
            for (CMapSurface* s = g_currentMap->GetCell(x, y); s != nullptr; s = s->Next()) {
                for (CRecord* n = s->charas; n != nullptr; n = n->next)
                    ++nodes[static_cast<CCharaList*>(n)->Chara()];
                for (CMapObject* o = s->objects; o != nullptr; o = o->Next())
                    for (CRecord* n = o->charas; n != nullptr; n = n->next)
                        ++nodes[static_cast<CCharaList*>(n)->Chara()];
            }
        }
    }
    for (const auto& [chara, count] : nodes) {
        ASSERT_TRUE(Listed(chara)) << "a node of a character that is not on the map's list";
        ASSERT_LE(count, 2);
        ASSERT_EQ(count, int(chara->cell != nullptr) + int(chara->leftCell != nullptr));
    }
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* c = node->Chara();
        for (CRecord** link : {c->cell, c->leftCell}) {
            if (link == nullptr) continue;
            ASSERT_NE(*link, nullptr);
            ASSERT_EQ(static_cast<CCharaList*>(*link)->Chara(), c);
        }
        if (c->cell == nullptr) {
            ASSERT_EQ(nodes.count(c), 0u);
        }
    }
}

inline void CheckCharas(std::map<const CChara*, std::pair<int32_t, int32_t>>& posts) {
    ASSERT_TRUE(g_currentChara == nullptr || Listed(g_currentChara));
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* c = node->Chara();
        // Each character on a cell was visited by this frame's walk.
        if (c->cell != nullptr) {
            ASSERT_EQ(c->processed, 1);
        }
        ASSERT_GE(c->life, 0);
        ASSERT_LE(c->life, c->lifeMax);
        ASSERT_GE(c->magicGauge, 0);
        ASSERT_LE(c->magicGauge, c->magicGaugeMax);
        ASSERT_GE(c->actionGauge, 0);
        ASSERT_LE(c->actionGauge, c->actionGaugeMax);
        for (const CChara* other : {c->AITarget(), c->summoner, c->summoned})
            ASSERT_TRUE(other == nullptr || Listed(other));
        // A type 4 never leaves the cell it came to (no weapon, so no knock-back).
        if (c->data->behaviourType.value == 4 && c->life > 0) {
            auto [it, fresh] = posts.try_emplace(c, c->x, c->y);
            ASSERT_EQ(it->second, std::make_pair(c->x, c->y));
        }
    }
}

// The render pass advances every character's motion wherever it stands, on the screen or not;
// what it draws is not looked at here. A small screen keeps the pass cheap (the sanitized build
// spends most of a frame filling and stamping the whole screen).
class SmallScreen {
public:
    SmallScreen() : saved_(g_screen) {
        surface_.Create(64, 48);
        g_screen = &surface_;
    }
    ~SmallScreen() { g_screen = saved_; }
    SmallScreen(const SmallScreen&) = delete;
    SmallScreen& operator=(const SmallScreen&) = delete;

private:
    CBitmap surface_;
    CBitmap* saved_;
};

}  // namespace worldtest
