// The map model: height arithmetic, queries, the edits of the map built-ins, character places
// and links, and the limits of hostile values.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/world/StackText.h"
#include "tests/world/WorldHarness.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Party.h"
#include "world/window/WorldMath.h"

namespace {

using namespace worldtest;

class MapModel : public ::testing::Test {
protected:
    WorldHarness h;
    CMap& map = h.UseMap(new CMap(3, 3));

    void Set(const std::string& text, int32_t x = 1, int32_t y = 1) { SetCell(h, map, x, y, text); }
    std::string Cell(int32_t x = 1, int32_t y = 1) const { return CellText(map, x, y); }
};

TEST_F(MapModel, NewMapsAndTheStandIn) {
    CMap fresh;
    EXPECT_EQ(fresh.width, 32);
    EXPECT_EQ(fresh.height, 32);
    EXPECT_STREQ(fresh.name.text, "\x96\xa2\x92\xe8");  // "未定"
    EXPECT_STREQ(fresh.picture.text, "_Map.bmp");
    int32_t mx = 0, my = 0;
    fresh.GetPictureMarker(&mx, &my);
    EXPECT_EQ(mx, 128);
    EXPECT_EQ(my, 128);
    EXPECT_EQ(CellText(fresh, 31, 31), "0:0+0");

    // The 0 x 0 stand-in answers every query and edit as outside the grid.
    CMap none(0, 0);
    CChara chara;
    int32_t z = 7;
    EXPECT_EQ(none.GetCell(0, 0), nullptr);
    EXPECT_EQ(none.GetSurfaceAt(0, 0, -1, &z), nullptr);
    EXPECT_EQ(none.GetObjectAt(0, 0, -1, &z), nullptr);
    EXPECT_EQ(none.GetCharaAt(0, 0, -1, &z), nullptr);
    EXPECT_EQ(none.FindStandingChara(0, 0, 0), nullptr);
    EXPECT_EQ(z, 7);
    EXPECT_FALSE(none.PlaceChara(0, 0, 0, &chara, 3));
    EXPECT_FALSE(none.SetSurface(0, 0, h.Surface(kGround), 0, 1, 0, 0));
    EXPECT_FALSE(none.SetObject(0, 0, h.Object(kBox), 0, 0, 0));
    none.ReplaceSurfaceKind(0, 0, nullptr, h.Surface(kGround));
    none.ReplaceObjectKind(0, 0, nullptr, h.Object(kBox));
    none.SetChipEffect(0, 0, 1, 0);
    EXPECT_FALSE(none.HasWallObject(0, 0));
    EXPECT_EQ(none.GetWallState(0, 0), 2);
    EXPECT_EQ(chara.cell, nullptr);
}

TEST_F(MapModel, PartsTakeTheirDirectionOnlyFromDirectionalKinds) {
    EXPECT_EQ(CMapSurface(0, 0, 0, 1, h.Surface(kFloor), 2).dir, 2);
    EXPECT_EQ(CMapSurface(0, 0, 0, 1, h.Surface(kGround), 2).dir, 4);
    EXPECT_EQ(CMapSurface(0, 0, 0, 1, nullptr, 2).dir, 4);
    const CMapObject wall(0, 0, 1, h.Object(kWall), 3);
    EXPECT_EQ(wall.dir, 3);
    EXPECT_EQ(wall.height, 3);  // the kind's
    EXPECT_EQ(CMapObject(0, 0, 0, h.Object(kBox), 3).dir, 4);
    EXPECT_EQ(CMapObject(0, 0, 0, nullptr, 3).height, 0);
}

TEST_F(MapModel, HeightsAndFreeSpace) {
    // Surfaces count from the top of the surface below, never from its objects.
    Set("1:1+2[3:1+2,3:0+2] | 2:4+1 | 7:2+1");
    const CMapSurface* bottom = map.GetCell(1, 1);
    EXPECT_EQ(bottom->GetStackHeight(false), 11);
    EXPECT_EQ(bottom->GetStackHeight(true), 11);  // objects of the top surface only
    EXPECT_EQ(bottom->objects->GetStackHeight(), 5);
    EXPECT_EQ(bottom->GetFreeSpace(), 1);                          // the first object's gap
    EXPECT_EQ(bottom->objects->GetFreeSpace(bottom), 0);           // the next object's gap
    EXPECT_EQ(bottom->objects->Next()->GetFreeSpace(bottom), -1);  // 4 - (1 + 2 + 0 + 2)
    EXPECT_EQ(bottom->objects->GetFreeSpace(bottom->Next()), 0);   // not on that surface
    EXPECT_EQ(bottom->Next()->GetFreeSpace(), 2);
    EXPECT_EQ(bottom->Next()->Next()->GetFreeSpace(), 0);  // not walkable

    Set("1:0+1[3:0+2]", 0, 0);
    EXPECT_EQ(map.GetCell(0, 0)->objects->GetFreeSpace(map.GetCell(0, 0)), kUnboundedSpace);
    Set("1:0+1", 0, 1);
    EXPECT_EQ(map.GetCell(0, 1)->GetFreeSpace(), kUnboundedSpace);
    Set("0:0+1", 0, 2);
    EXPECT_EQ(map.GetCell(0, 2)->GetFreeSpace(), 0);  // no kind
    Set("1:0+1[4:0+4]", 2, 0);
    EXPECT_EQ(map.GetCell(2, 0)->objects->GetFreeSpace(map.GetCell(2, 0)), 0);  // not standable
    Set("1:0+1[0:0+4]", 2, 1);
    EXPECT_EQ(map.GetCell(2, 1)->objects->GetFreeSpace(map.GetCell(2, 1)), kUnboundedSpace);

    // Sums past 32 bits saturate where they are answered.
    Set("1:2147483647+2147483647 | 1:2147483647+1[3:2147483647+1]", 2, 2);
    EXPECT_EQ(map.GetCell(2, 2)->GetStackHeight(true), INT_MAX);
    Set("1:-2147483648+-2147483648 | 1:-2147483648+0", 0, 0);
    EXPECT_EQ(map.GetCell(0, 0)->GetStackHeight(false), INT_MIN);
}

TEST_F(MapModel, QueriesWalkFromTheGround) {
    Set("0:0+1 | 1:0+1[3:1+2,0:0+1,3:0+1] | 2:3+1");
    // Surfaces with a kind: bottoms 1 and 5.
    struct Case {
        int32_t h;
        int32_t surface, surfaceZ;  // kind id (0: none) and bottom
        int32_t object, objectZ;
    };
    const Case cases[] = {
        {0, kGround, 1, kBox, 3}, {1, kGround, 1, kBox, 3},
        {2, kFloor, 5, kBox, 3},  {3, kFloor, 5, kBox, 3},
        {4, kFloor, 5, kBox, 6},  {5, kFloor, 5, kBox, 6},
        {6, 0, 0, kBox, 6},       {7, 0, 0, 0, 0},
        {-1, kFloor, 5, kBox, 6}, {INT_MIN, kFloor, 5, kBox, 6},
        {INT_MAX, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        int32_t z = -99;
        const CMapSurface* s = map.GetSurfaceAt(1, 1, c.h, &z);
        EXPECT_EQ(s != nullptr ? s->kind->id : 0, c.surface);
        if (s != nullptr) {
            EXPECT_EQ(z, c.surfaceZ);
        }
        z = -99;
        const CMapObject* o = map.GetObjectAt(1, 1, c.h, &z);
        EXPECT_EQ(o != nullptr ? o->kind->id : 0, c.object);
        if (o != nullptr) {
            EXPECT_EQ(z, c.objectZ);
        }
    }
    EXPECT_EQ(map.GetSurfaceAt(1, 1, 0, nullptr)->kind->id, kGround);  // no out pointer
    EXPECT_EQ(map.GetSurfaceAt(-1, 1, -1, nullptr), nullptr);
    EXPECT_EQ(map.GetObjectAt(3, 1, -1, nullptr), nullptr);
}

TEST_F(MapModel, CharactersAtPlaces) {
    // Places bottom up: surface top 1, object tops 3, 5; surface top 8.
    Set("1:0+1[3:0+2,3:0+2] | 2:7+0");
    CMapSurface* ground = map.GetCell(1, 1);
    CChara a, b, c;
    a.LinkToCell(&ground->objects->charas);          // top 3
    b.LinkToCell(&ground->Next()->charas);           // top 8
    c.LinkToCell(&ground->objects->Next()->charas);  // top 5, then a second one there
    CChara d;
    d.LinkToCell(&ground->objects->Next()->charas);
    struct Case {
        int32_t h;
        const CChara* at;
        int32_t z;
        const CChara* standing;  // FindStandingChara
    };
    const Case cases[] = {
        {0, &a, 3, nullptr},
        {2, &a, 3, &a},
        {3, &a, 3, &a},
        {4, &d, 5, &a},
        {5, &d, 5, &d},
        {6, &b, 8, &d},
        {7, &b, 8, &b},
        {8, &b, 8, &b},
        {9, nullptr, 0, &b},
        {-1, &b, 8, nullptr},
        {INT_MAX, nullptr, 0, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.h);
        int32_t z = -99;
        EXPECT_EQ(map.GetCharaAt(1, 1, k.h, &z), k.at);
        if (k.at != nullptr) {
            EXPECT_EQ(z, k.z);
        }
        EXPECT_EQ(map.FindStandingChara(1, 1, k.h), k.standing);
    }
    for (CChara* x : {&a, &b, &c, &d}) x->RemoveFromMap(3);
}

// Every edit of the map built-ins on cell (1, 1): the answer and the stack after it.
TEST_F(MapModel, EditsOfTheMapBuiltins) {
    using Edit = std::function<bool(CMap&, const WorldHarness&)>;
    struct Case {
        const char* label;
        const char* before;
        Edit edit;
        bool answer;
        const char* after;
    };
    auto surface = [](int32_t kind, int32_t z, int32_t height, int mode, int32_t dir = 1) {
        return [=](CMap& m, const WorldHarness& w) {
            return m.SetSurface(1, 1, kind ? w.Surface(kind) : nullptr, z, height, dir, mode);
        };
    };
    auto object = [](int32_t kind, int32_t z, int mode, int32_t dir = 1) {
        return [=](CMap& m, const WorldHarness& w) {
            return m.SetObject(1, 1, kind ? w.Object(kind) : nullptr, z, dir, mode);
        };
    };
    auto replaceSurface = [](int32_t from, int32_t to) {
        return [=](CMap& m, const WorldHarness& w) {
            m.ReplaceSurfaceKind(1, 1, from ? w.Surface(from) : nullptr,
                                 to ? w.Surface(to) : nullptr);
            return true;
        };
    };
    auto replaceObject = [](int32_t from, int32_t to) {
        return [=](CMap& m, const WorldHarness& w) {
            m.ReplaceObjectKind(1, 1, from ? w.Object(from) : nullptr, to ? w.Object(to) : nullptr);
            return true;
        };
    };
    auto effect = [](int32_t bits, int mode) {
        return [=](CMap& m, const WorldHarness&) {
            m.SetChipEffect(1, 1, bits, mode);
            return true;
        };
    };
    const Case cases[] = {
        // SetSurface, put on top (bit 0 clear).
        {"on top, absolute", "1:0+1[3:0+2]", surface(kFloor, 4, 1, 0), true,
         "1:0+1[3:0+2] | 2:3+1d1"},
        {"below the objects' top refused", "1:0+1[3:0+2]", surface(kFloor, 2, 1, 0), false,
         "1:0+1[3:0+2]"},
        {"relative z 0 sits on the objects", "1:0+1[3:0+2]", surface(kGround, 0, 1, 0x10), true,
         "1:0+1[3:0+2] | 1:2+1"},
        {"empty zero-height ground replaced", "0:0+0", surface(kGround, 2, 1, 0), true, "1:2+1"},
        {"zero-height ground with gap 0 replaced", "1:3+0", surface(kGround, 3, 2, 0), true,
         "1:3+2"},
        {"zero-height kind with a gap stays", "1:0+0", surface(kGround, 2, 1, 0), true,
         "1:0+0 | 1:2+1"},
        {"z INT_MAX relative saturates the gap", "1:0+1[3:0+2]", surface(kGround, INT_MAX, 1, 0x10),
         true, "1:0+1[3:0+2] | 1:2147483647+1"},
        {"z INT_MIN refused", "1:0+1", surface(kGround, INT_MIN, 1, 0), false, "1:0+1"},
        // SetSurface, replace the stack (bit 0 set).
        {"stack replaced", "1:0+1 | 2:2+1", surface(kFloor, 1, 2, 1, 3), true, "2:1+2d3"},
        {"stack replaced above its old top", "1:0+1[3:0+2]", surface(kGround, 1, 1, 0x11), true,
         "1:4+1"},
        {"null kind empties the stack", "1:0+1[3:0+2] | 2:2+1", surface(0, 5, 5, 1), true, "0:0+0"},
        {"null kind takes the top surface", "1:0+1 | 2:2+1[3:0+2]", surface(0, 0, 0, 0), true,
         "1:0+1"},
        {"the last surface leaves an empty one", "1:0+1[3:0+2]", surface(0, 0, 0, 0), true,
         "0:0+0"},
        // SetObject, put on top of the chain.
        {"object on the chain, absolute", "1:0+1[3:0+2]", object(kBox, 4, 0), true,
         "1:0+1[3:0+2,3:1+2]"},
        {"object below the top refused", "1:0+1[3:0+2]", object(kBox, 2, 0), false, "1:0+1[3:0+2]"},
        {"first object", "1:0+1", object(kWall, 1, 0, 2), true, "1:0+1[1:0+3d2]"},
        {"object relative", "1:0+1[3:0+2]", object(kBox, 0, 0x10), true, "1:0+1[3:0+2,3:0+2]"},
        {"object relative below 0 refused", "1:0+1[3:0+2]", object(kBox, -1, 0x10), false,
         "1:0+1[3:0+2]"},
        {"zero-height object replaced", "1:0+1[8:1+0e5]", object(kFlat, 2, 0), true,
         "1:0+1[8:1+0]"},
        {"zero-height object kept under a kind with height", "1:0+1[8:1+0]", object(kBox, 2, 0),
         true, "1:0+1[8:1+0,3:0+2]"},
        // SetObject, replace the chain.
        {"chain replaced, relative", "1:0+1[3:0+2]", object(kBox, 1, 0x11), true, "1:0+1[3:3+2]"},
        {"chain replaced, absolute", "1:0+1[3:0+2]", object(kBox, 2, 1), true, "1:0+1[3:1+2]"},
        {"chain replaced below the surface refused", "1:0+1[3:0+2]", object(kBox, 0, 1), false,
         "1:0+1[3:0+2]"},
        {"null kind deletes the chain", "1:0+1[3:0+2,3:0+2]", object(0, 0, 1), true, "1:0+1"},
        {"null kind deletes the topmost", "1:0+1[3:0+2,4:0+4]", object(0, 0, 0), true,
         "1:0+1[3:0+2]"},
        {"null kind without objects", "1:0+1", object(0, 0, 0), true, "1:0+1"},
        {"objects go on the top surface", "1:0+1[3:0+2] | 2:3+1", object(kBox, 6, 0), true,
         "1:0+1[3:0+2] | 2:3+1[3:1+2]"},
        {"below the top surface refused", "1:0+1[3:0+2] | 2:3+1", object(kBox, 4, 0), false,
         "1:0+1[3:0+2] | 2:3+1"},
        // Replacing kinds keeps direction and height; a null kind removes.
        {"surface kind replaced", "1:0+1d2 | 2:1+1 | 1:1+1", replaceSurface(kGround, kNarrow), true,
         "5:0+1d2 | 2:1+1 | 5:1+1"},
        {"surfaces removed, the rest moves down", "1:0+1[3:0+2] | 2:1+1 | 1:1+1",
         replaceSurface(kGround, 0), true, "2:1+1"},
        {"the last surface removed", "1:0+1", replaceSurface(kGround, 0), true, "0:0+0"},
        {"kindless surfaces replaced", "0:0+0", replaceSurface(0, kGround), true, "1:0+0"},
        {"object kind replaced", "1:0+1[3:0+2,1:0+3] | 2:1+1[3:1+2]", replaceObject(kBox, kTree),
         true, "1:0+1[4:0+2,1:0+3] | 2:1+1[4:1+2]"},
        {"objects removed", "1:0+1[3:0+2,1:0+3,3:0+2]", replaceObject(kBox, 0), true,
         "1:0+1[1:0+3]"},
        // SetChipEffect: bit 0 clears, bit 1 only the topmost part.
        {"effect on every part", "1:0+1[3:0+2] | 2:1+1", effect(0x11, 0), true,
         "1:0+1e17[3:0+2e17] | 2:1+1e17"},
        {"effect cleared on every part", "1:0+1e3[3:0+2e1] | 2:1+1e2", effect(1, 1), true,
         "1:0+1e2[3:0+2] | 2:1+1e2"},
        {"effect on the top object", "1:0+1[3:0+2] | 2:1+1[3:0+2,3:0+2]", effect(4, 2), true,
         "1:0+1[3:0+2] | 2:1+1[3:0+2,3:0+2e4]"},
        {"effect on the top surface", "1:0+1[3:0+2] | 2:1+1", effect(4, 2), true,
         "1:0+1[3:0+2] | 2:1+1e4"},
        {"effect cleared on the topmost", "1:0+1e4 | 2:1+1e6", effect(4, 3), true,
         "1:0+1e4 | 2:1+1e2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Set(c.before);
        EXPECT_EQ(c.edit(map, h), c.answer);
        EXPECT_EQ(Cell(), c.after);
    }
    // Outside the grid nothing changes.
    EXPECT_FALSE(map.SetSurface(3, 1, h.Surface(kGround), 0, 1, 0, 1));
    EXPECT_FALSE(map.SetObject(1, -1, h.Object(kBox), 0, 0, 1));
}

TEST_F(MapModel, WallState) {
    Set("1:0+1[3:0+2,1:0+3]", 0, 0);  // a wall among other objects
    Set("1:0+1[3:0+2]", 1, 0);
    Set("0:0+0", 2, 0);                 // empty
    Set("0:0+0[3:0+2]", 0, 1);          // no kind, but objects
    Set("1:0+1 | 2:1+1[7:0+3]", 1, 1);  // a wall whose cut-away kind is missing is a wall
    Set("0:0+0 | 2:1+1", 2, 1);         // the bottom decides emptiness
    struct Case {
        int32_t x, y;
        bool wall;
        int state;
    };
    const Case cases[] = {{0, 0, true, 1}, {1, 0, false, 0}, {2, 0, false, 2},  {0, 1, false, 0},
                          {1, 1, true, 1}, {2, 1, false, 2}, {-1, 0, false, 2}, {3, 2, false, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(map.HasWallObject(c.x, c.y), c.wall);
        EXPECT_EQ(map.GetWallState(c.x, c.y), c.state);
    }
}

// Where PlaceChara puts a character: every branch, as the place it ends on and its z.
TEST_F(MapModel, PlaceCharaBranches) {
    // Places: surface top 1 (room 2), box top 3 (room 3: up to the floor at 6), floor top 7.
    const char* stack = "1:0+1[3:2+0] | 2:5+1";
    CParty party("A");
    CParty* partyA = &party;
    struct Occupant {
        int place;  // 0 ground, 1 box, 2 floor
        CParty* party;
        bool summonedByMover;
    };
    struct Case {
        const char* label;
        int32_t h;
        int mode;
        int32_t height;  // the mover's
        std::vector<Occupant> occupants;
        bool answer;
        int place;  // -1: not linked
        int32_t z;
    };
    const Case cases[] = {
        {"free place within 1", 2, 0, 1, {}, true, 1, 3},
        {"exact top", 7, 0, 1, {}, true, 2, 7},
        {"nothing within 1", 5, 0, 1, {}, false, -1, 0},
        {"h < 0: the highest place with room", -1, 0, 1, {}, true, 2, 7},
        {"too tall for the ground", 1, 0, 3, {}, false, -1, 0},
        {"occupied, mode 0", 3, 0, 1, {{1, nullptr, false}}, false, -1, 0},
        {"occupied, mode 2 stacks",
         3,
         2,
         1,
         {{1, nullptr, false}, {1, nullptr, false}},
         true,
         1,
         3},
        {"one party member, mode 1", 3, 1, 1, {{1, partyA, false}}, true, 1, 3},
        {"one stranger, mode 1", 3, 1, 1, {{1, nullptr, false}}, false, -1, 0},
        {"one summoned by the mover, mode 1", 3, 1, 1, {{1, nullptr, true}}, true, 1, 3},
        {"two party members, mode 1",
         3,
         1,
         1,
         {{1, partyA, false}, {1, partyA, false}},
         false,
         -1,
         0},
        {"forced onto the fallback", 5, 3, 1, {}, true, 2, 7},
        {"forced past an occupied target", 3, 3, 1, {{1, nullptr, false}}, true, 1, 3},
        {"forced without a place below: the top", 0, 3, 9, {}, true, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Set(stack);
        CMapSurface* ground = map.GetCell(1, 1);
        CRecord** places[] = {&ground->charas, &ground->objects->charas, &ground->Next()->charas};
        CChara mover;
        mover.height = c.height;
        mover.party = partyA;
        std::vector<std::unique_ptr<CChara>> others;
        for (const Occupant& o : c.occupants) {
            others.push_back(std::make_unique<CChara>());
            others.back()->party = o.party;
            if (o.summonedByMover) others.back()->summoner = &mover;
            others.back()->LinkToCell(places[o.place]);
        }
        EXPECT_EQ(map.PlaceChara(1, 1, c.h, &mover, c.mode), c.answer);
        if (c.place < 0) {
            EXPECT_EQ(mover.cell, nullptr);
            EXPECT_EQ(mover.x, -1);
        } else {
            EXPECT_EQ(mover.cell, places[c.place]);
            EXPECT_EQ(*mover.cell, static_cast<CRecord*>(*places[c.place]));
            EXPECT_EQ(mover.x, 1);
            EXPECT_EQ(mover.y, 1);
            EXPECT_EQ(mover.z, c.z);
        }
        mover.RemoveFromMap(3);
        for (auto& o : others) o->RemoveFromMap(3);
    }
    // No room anywhere: only mode 3 places, on the top of the topmost part.
    Set("7:0+1[4:0+4]");
    CChara mover;
    EXPECT_FALSE(map.PlaceChara(1, 1, 1, &mover, 2));
    EXPECT_TRUE(map.PlaceChara(1, 1, 1, &mover, 3));
    EXPECT_EQ(mover.cell, &map.GetCell(1, 1)->objects->charas);
    EXPECT_EQ(mover.z, 5);
    mover.RemoveFromMap(3);
    EXPECT_FALSE(map.PlaceChara(5, 1, 1, &mover, 3));
    EXPECT_FALSE(map.PlaceChara(1, 1, 1, nullptr, 3));
}

// The links of a character into the lists of its places: a node at the head, references that
// follow the nodes they point at, and parts deleted under characters.
TEST_F(MapModel, CharacterLinksFollowTheirNodes) {
    Set("1:0+1 | 2:1+1");
    CMapSurface* ground = map.GetCell(1, 1);
    CChara a, b, c;
    a.LinkToCell(&ground->charas);
    b.LinkToCell(&ground->charas);  // heads the list; a's link is now b's node's next
    EXPECT_EQ(b.cell, &ground->charas);
    EXPECT_EQ(a.cell, &ground->charas->next);
    // A step: a links into the floor too and leaves the ground.
    a.LinkToCell(&ground->Next()->charas);
    EXPECT_EQ(a.leftCell, &ground->charas->next);
    // b leaves: a's left reference moves up to the head.
    b.RemoveFromMap(3);
    EXPECT_EQ(b.cell, nullptr);
    EXPECT_EQ(a.leftCell, &ground->charas);
    a.RemoveFromMap(2);
    EXPECT_EQ(ground->charas, nullptr);
    EXPECT_EQ(a.cell, &ground->Next()->charas);

    // Linked twice into one list: the new node is its cell, the old one its left cell.
    c.LinkToCell(&ground->charas);
    c.LinkToCell(&ground->charas);
    EXPECT_EQ(c.cell, &ground->charas);
    EXPECT_EQ(c.leftCell, &ground->charas->next);
    c.RemoveFromMap(3);
    EXPECT_EQ(ground->charas, nullptr);

    // Deleting the parts takes the characters off; they keep their coordinates.
    a.x = 1;
    a.y = 1;
    b.LinkToCell(&ground->charas);
    c.LinkToCell(&ground->charas);
    Set("1:0+1");
    for (CChara* x : {&a, &b, &c}) {
        EXPECT_EQ(x->cell, nullptr);
        EXPECT_EQ(x->leftCell, nullptr);
    }
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(a.y, 1);
}

TEST_F(MapModel, TheCharacterWalkSurvivesAnUnlinkWhileItDraws) {
    Set("1:0+1");
    CMapSurface* ground = map.GetCell(1, 1);
    CChara a, b, c;
    for (CChara* x : {&c, &b, &a}) x->LinkToCell(&ground->charas);  // a, b, c from the head
    std::vector<const CChara*> seen;
    ForEachLinkedChara(&ground->charas, [&](CChara* chara) {
        seen.push_back(chara);
        if (chara == &b) chara->RemoveFromMap(1);  // b leaves while it is drawn
    });
    const std::vector<const CChara*> want = {&a, &b, &c};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(b.cell, nullptr);
    EXPECT_EQ(c.cell, &ground->charas->next);
    a.RemoveFromMap(3);
    c.RemoveFromMap(3);
}

// Long stacks are loops everywhere: clone, delete, height sums.
TEST_F(MapModel, LongChainsCloneAndDeleteWithoutRecursion) {
    constexpr int kCount = 200'000;
    CMapSurface* bottom = NewSurface(h, 1, 1, 0, 1, kGround);
    CMapObject* last = nullptr;
    for (int i = 0; i < kCount; ++i) {
        CMapObject* o = NewObject(h, 1, 1, 0, kBox);
        if (last != nullptr)
            last->next = o;
        else
            bottom->objects = o;
        last = o;
    }
    CRecord** next = &bottom->next;
    for (int i = 0; i < kCount; ++i) {
        *next = NewSurface(h, 1, 1, 0, 1, kGround);
        next = &(*next)->next;
    }
    PutStack(map, 1, 1, bottom);
    auto* copy = static_cast<CMapSurface*>(bottom->Clone());
    EXPECT_EQ(CRecord::Count(copy), kCount + 1);
    EXPECT_EQ(CRecord::Count(copy->objects), kCount);
    EXPECT_EQ(copy->GetStackHeight(false), kCount + 1);
    delete copy;
    map.SetSurface(1, 1, nullptr, 0, 0, 0, 1);
    EXPECT_EQ(Cell(), "0:0+0");
}

// ---- The editing aids ------------------------------------------------------------------------

TEST_F(MapModel, PickFindsThePartShowingOverAGroundCellByItsAnchor) {
    // Stacks of cell (5, 5), built apart from any map. A part's top h units up shows over the
    // cell h / 2 back along both view axes.
    struct Case {
        const char* what;
        std::function<CMapSurface*()> build;
        int d;
        int px, py;
        std::string picked;  // "s<n>" the n-th surface from the ground, "o<n>.<m>" its m-th object
    };
    const auto ground = [&](int32_t height) { return NewSurface(h, 5, 5, 0, height, kGround); };
    const auto twoSurfaces = [&] {
        CMapSurface* s = ground(1);
        s->next = NewSurface(h, 5, 5, 2, 1, kFloor, 1);  // top 4
        return s;
    };
    const auto withObjects = [&] {
        CMapSurface* s = ground(1);
        s->objects = NewObject(h, 5, 5, 0, kBox);         // top 3
        s->objects->next = NewObject(h, 5, 5, 1, kFlat);  // top 4
        return s;
    };
    const auto sharedAnchor = [&] {
        CMapSurface* s = ground(2);                 // top 2
        s->objects = NewObject(h, 5, 5, 0, kFlat);  // top 2 as well: the upper one shows
        return s;
    };
    const auto empty = [&] { return NewSurface(h, 5, 5, 0, 0, 0); };
    const Case cases[] = {
        {"one surface", [&] { return ground(1); }, 0, 5, 5, "s0"},
        {"one surface, any view", [&] { return ground(1); }, 3, 5, 5, "s0"},
        {"nothing over another cell", [&] { return ground(1); }, 0, 4, 4, ""},
        {"the upper surface, view 0", twoSurfaces, 0, 3, 3, "s1"},
        {"the upper surface, view 1", twoSurfaces, 1, 3, 7, "s1"},
        {"the upper surface, view 2", twoSurfaces, 2, 7, 7, "s1"},
        {"the upper surface, view 3", twoSurfaces, 3, 7, 3, "s1"},
        {"the ground below it", twoSurfaces, 2, 5, 5, "s0"},
        {"an object", withObjects, 0, 4, 4, "o0.0"},
        {"the object on it", withObjects, 0, 3, 3, "o0.1"},
        {"an odd height rounds down", withObjects, 2, 6, 6, "o0.0"},
        {"the topmost of one anchor", sharedAnchor, 0, 4, 4, "o0.0"},
        {"a surface without kind", empty, 1, 5, 5, "s0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CMapSurface> stack(c.build());
        std::string name;
        int n = 0;
        const CMapPart* picked = stack->Pick(c.px, c.py, c.d);
        for (CMapSurface* s = stack.get(); s != nullptr; s = s->Next(), ++n) {
            if (picked == s) name = std::string("s").append(std::to_string(n));
            int m = 0;
            for (CMapObject* o = s->objects; o != nullptr; o = o->Next(), ++m)
                if (picked == o)
                    name = std::string("o")
                               .append(std::to_string(n))
                               .append(".")
                               .append(std::to_string(m));
        }
        EXPECT_EQ(name, c.picked);
    }
    // An object chain alone counts from its own bottom (tops 2 and 3: both over (4, 4), where
    // the upper shows); the base picks nothing.
    std::unique_ptr<CMapSurface> stack(withObjects());
    EXPECT_EQ(stack->objects->Pick(4, 4, 0), stack->objects->next);
    EXPECT_EQ(stack->objects->Pick(3, 3, 0), nullptr);
    EXPECT_EQ(stack->objects->Pick(6, 4, 3), stack->objects->next);
    CMapPart base(5, 5, 0, 1);
    EXPECT_EQ(base.Pick(5, 5, 0), nullptr);
    // The anchor of a height at the int limits neither wraps nor leaves the int range.
    int32_t ax = 0, ay = 0;
    base.GetAnchor(int64_t{INT_MAX} * 4, 2, &ax, &ay);
    EXPECT_EQ(ax, INT_MAX);
    EXPECT_EQ(ay, INT_MAX);
    base.GetAnchor(int64_t{INT_MIN} * 4, 2, &ax, &ay);
    EXPECT_EQ(ax, INT_MIN);
}

TEST_F(MapModel, DrawPutsTheStackThroughItsKindsAndMarksASurfaceWithoutKind) {
    // Ground of height 1 with a box, a floor facing 1 above a gap, then a surface without kind.
    std::unique_ptr<CMapSurface> stack(NewSurface(h, 5, 5, 0, 1, kGround));
    stack->objects = NewObject(h, 5, 5, 0, kBox);
    stack->next = NewSurface(h, 5, 5, 3, 1, kFloor, 1);
    stack->Next()->next = NewSurface(h, 5, 5, 2, 0, 0);
    constexpr uint32_t kBack = 0x123456;
    const uint32_t markers[] = {0x808080, 0xFF0000, 0x0000FF, 0x00FF00};
    for (int mode = 0; mode < 4; ++mode) {
        for (int d : {0, 2}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", view " << d);
            CBitmap drawn(160, 200);
            drawn.FillRect(0, 0, 160, 200, kBack);
            stack->Draw(drawn, 60, 180, d, mode);
            // What the kinds draw themselves, bottom up: tops at 170, 150 (the box), 130, 110.
            CBitmap want(160, 200);
            want.FillRect(0, 0, 160, 200, kBack);
            h.Surface(kGround)->Draw(want, 60, 170, 1, 0, mode, 0);
            h.Object(kBox)->Draw(want, 60, 150, 0, mode, 0);
            h.Surface(kFloor)->Draw(want, 60, 130, 1, TurnDir(1, d), mode, 0);
            want.FillRect(60, 110, 40, 21, markers[mode]);
            EXPECT_EQ(std::vector<uint32_t>(drawn.pixels, drawn.pixels + 160 * 200),
                      std::vector<uint32_t>(want.pixels, want.pixels + 160 * 200));
            // The marker: 40 x 21 from the last top, in the mode's colour.
            for (auto [x, y] : {std::pair{60, 110}, {99, 110}, {60, 130}, {99, 130}})
                EXPECT_EQ(drawn.pixels[y * 160 + x], markers[mode]) << x << "," << y;
            for (auto [x, y] : {std::pair{59, 115}, {100, 115}, {80, 109}})
                EXPECT_EQ(drawn.pixels[y * 160 + x], kBack) << x << "," << y;
        }
    }
    // A mode the kinds do not draw in shows nothing, nor a marker.
    CBitmap none(160, 200);
    none.FillRect(0, 0, 160, 200, kBack);
    stack->Draw(none, 60, 180, 0, 7);
    EXPECT_EQ(std::count(none.pixels, none.pixels + 160 * 200, kBack), 160 * 200);
    // An object chain draws from the top it stands on.
    CBitmap alone(160, 200);
    alone.FillRect(0, 0, 160, 200, kBack);
    stack->objects->Draw(alone, 60, 170, 0, 0);
    CBitmap box(160, 200);
    box.FillRect(0, 0, 160, 200, kBack);
    h.Object(kBox)->Draw(box, 60, 150, 0, 0, 0);
    EXPECT_EQ(std::vector<uint32_t>(alone.pixels, alone.pixels + 160 * 200),
              std::vector<uint32_t>(box.pixels, box.pixels + 160 * 200));
}

}  // namespace
