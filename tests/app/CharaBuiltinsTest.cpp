// The character, party and group built-ins through the real call path on a project the writer
// makes: each row a line or two of script over the loaded map; the handles every character
// argument takes; the characters a script makes and nobody takes; the hero's run.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/builtins/CharaBuiltins.h"
#include "platform/Input.h"
#include "platform/MainWindow.h"
#include "platform/Random.h"
#include "platform/host/headless/HeadlessHost.h"
#include "scenario/CharaData.h"
#include "script/runtime/HandleTable.h"
#include "script/runtime/ScriptFault.h"
#include "tests/app/PlayFixture.h"
#include "tests/app/ProjectFixture.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/CharaNodes.h"
#include "world/model/Group.h"
#include "world/model/Map.h"
#include "world/model/Party.h"
#include "world/view/View.h"

namespace {

using namespace apptest::rowworld;

constexpr int kCommandAction = 6;
constexpr int kRightKey = 39;
constexpr int kPreviousMemberKey = 68;  // D

class CharaRows : public apptest::ProjectRowTest {
protected:
    // The live character a global handle names; null for a stale or foreign one.
    CChara* Chara(const char* global) const {
        return g_handleTable.Resolve<CChara>(uint32_t(GlobalInt(global)), kCharaHandleType);
    }
    static int MapCharaCount() { return CRecord::Count(g_mapCharas); }
    static int RegisteredCount() { return CRecord::Count(g_registeredCharas); }
    int Presents() const { return host_.PresentCount(); }
    // RunMain with the locals the rows share declared first.
    void Main(const std::string& body) { RunMain("void* q; void* w; int i;\n" + body); }
    // A line that registers a hero under 1, operates it and puts it at (x, y) facing dir.
    static std::string Operated(int x, int y, int dir) {
        return "p = CreateChara(1, 1); RegisterChara(1, p); SetCurrentChara(p); PutChara(p, " +
               std::to_string(x) + ", " + std::to_string(y) + ", -1, " + std::to_string(dir) + ");";
    }
};

// ---- Making and keeping characters -------------------------------------------------------

TEST_F(CharaRows, CreateCharaMakesOneOfTheDefinitionAtAClampedLevel) {
    struct Row {
        const char* call;
        int32_t def;  // 0: no character
        int32_t level;
    };
    const Row rows[] = {
        {"CreateChara(1, 3)", kHero, 3},    {"CreateChara(2, 0)", kBeast, 1},
        {"CreateChara(2, 99)", kBeast, 20}, {"CreateChara(0, 1)", 0, 0},
        {"CreateChara(-1, 1)", 0, 0},       {"CreateChara(3, 1)", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        Main(std::string("p = ") + row.call + "; r = (int)p;");
        CChara* chara = Chara("p");
        if (row.def == 0) {
            EXPECT_EQ(GlobalInt("r"), 0);
            continue;
        }
        ASSERT_NE(chara, nullptr);
        EXPECT_EQ(chara->data->id, row.def);
        EXPECT_EQ(chara->level, row.level);
        // On no map and in no list.
        EXPECT_EQ(chara->cell, nullptr);
        EXPECT_FALSE(IsMapChara(chara));
        EXPECT_EQ(chara->registered, 0);
    }
}

TEST_F(CharaRows, RegistrationRefusesTakenIdsAndCharactersKeptAlready) {
    Main(
        "p = CreateChara(1, 1); r = RegisterChara(1, p);"
        "q = CreateChara(2, 1); a = RegisterChara(1, q);"
        "b = RegisterChara(2, p); c = RegisterChara(0, q) + RegisterChara(-1, q);"
        "RegisterParty(1, \"party\"); SetCharaParty(q, 1);"
        "d = GetRegistChara(1) == p; e = (int)GetRegistChara(0) + (int)GetRegistChara(-1) +"
        "    (int)GetRegistChara(2) + (int)GetRegistChara(7) + c;"
        "c = (int)q;");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(GlobalInt("a"), 0);  // the key is in use
    EXPECT_EQ(GlobalInt("b"), 0);  // registered under 1 already
    EXPECT_EQ(GlobalDouble("d"), 1.0);
    EXPECT_EQ(GlobalDouble("e"), 0.0);  // ids 0 and -1 refused, 2 and 7 unused
    CChara* q = Chara("c");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->registered, 0);
    EXPECT_EQ(q->party, nullptr);  // SetCharaParty leaves an unregistered character alone
    EXPECT_EQ(RegisteredCount(), 1);
    // The reset deletes each once (ASan would see a second delete).
    const uint32_t kept = uint32_t(GlobalInt("p"));
    ResetWorld();
    EXPECT_EQ(g_handleTable.Resolve(kept, kCharaHandleType), nullptr);
    EXPECT_EQ(g_registeredCharas, nullptr);
}

TEST_F(CharaRows, NamesFacesGroupsPartiesAndTheFrozenFlag) {
    Main(
        "p = CreateChara(1, 1); RegisterChara(1, p); SetCharaName(p, \"Aki\", \"\");"
        "SetCharaFace(p, -12); SetCharaGroup(p, 2); FreezeChara(p, 5);"
        "RegisterParty(3, \"three\"); SetCharaParty(p, 3);");
    CChara* p = Chara("p");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name.text, "Aki");
    EXPECT_STREQ(p->messageName.text, "Aki");
    EXPECT_EQ(p->face, -12);
    EXPECT_EQ(p->group, FindGroup(kGroupB));
    EXPECT_EQ(p->frozen, 1);
    ASSERT_NE(p->party, nullptr);
    EXPECT_EQ(p->party, FindParty(3));
    EXPECT_EQ(p->party->MemberCount(), 1);
    Main(
        "p = GetRegistChara(1); SetCharaName(p, \"A\", \"B\"); FreezeChara(p, 0);"
        "SetCharaParty(p, 9);");
    EXPECT_STREQ(p->name.text, "A");
    EXPECT_STREQ(p->messageName.text, "B");
    EXPECT_EQ(p->frozen, 0);
    EXPECT_EQ(p->party, nullptr);  // no party 9: it left party 3
    EXPECT_EQ(FindParty(3)->MemberCount(), 0);
    for (const char* id : {"0", "-1", "9"}) {
        SCOPED_TRACE(id);
        Main("SetCharaGroup(GetRegistChara(1), 1); SetCharaGroup(GetRegistChara(1), " +
             std::string(id) + ");");
        EXPECT_EQ(p->group, nullptr);
    }
}

TEST_F(CharaRows, TheOperatedCharacterIsALivingRegisteredOne) {
    Main(
        "p = CreateChara(1, 1); RegisterChara(1, p); r = SetCurrentChara(p);"
        "q = CreateChara(2, 1); a = SetCurrentChara(q); RegisterChara(2, q);"
        "b = GetCurrentChara() == p;");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(GlobalInt("a"), 0);  // not registered
    EXPECT_EQ(GlobalInt("b"), 1);
    GetRegisteredChara(2)->life = 0.0f;
    Main("a = SetCurrentChara(GetRegistChara(2)); b = GetCurrentChara() == GetRegistChara(1);");
    EXPECT_EQ(GlobalInt("a"), 0);  // dead
    EXPECT_EQ(GlobalInt("b"), 1);
    EXPECT_EQ(g_currentChara, GetRegisteredChara(1));
    ResetWorld();
    Main("r = (int)GetCurrentChara();");
    EXPECT_EQ(GlobalInt("r"), 0);
}

// ---- Placing -----------------------------------------------------------------------------

TEST_F(CharaRows, PutCharaPlacesOnTheMap) {
    Main(
        "p = CreateChara(2, 1); r = PutChara(p, 3, 1, -1, 6); GetCharaPos(p, &a, &b, &c);"
        "d = GetCharaDir(p);"
        "f = PutChara(p, 9, 1, -1, 0);");  // off the map: refused, and off its cell
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(GlobalInt("a"), 3);
    EXPECT_EQ(GlobalInt("b"), 1);
    EXPECT_EQ(GlobalInt("c"), 0);
    EXPECT_EQ(GlobalDouble("d"), 2.0);  // placing stores the facing masked
    EXPECT_EQ(GlobalFloat("f"), 0.0f);
    CChara* p = Chara("p");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsMapChara(p));
    EXPECT_EQ(p->cell, nullptr);
}

TEST_F(CharaRows, PutPlayerPlacesTheLivingPartyAtTheTransitPlace) {
    // Nobody operated: nothing.
    Main("r = PutPlayer() + 5;");
    EXPECT_EQ(GlobalInt("r"), 5);
    // The hero and two members of its party; the third dead.
    Main(Operated(3, 3, 2) +
         "RegisterParty(1, \"band\"); SetCharaParty(p, 1);"
         "q = CreateChara(2, 1); RegisterChara(2, q); SetCharaParty(q, 1);"
         "PutChara(q, 5, 5, -1, 1);"
         "w = CreateChara(2, 1); RegisterChara(3, w); SetCharaParty(w, 1);"
         "PutChara(w, 4, 4, -1, 1);"
         "SetTransit(-1, -1, -1, -1); r = PutPlayer();");
    CChara* hero = GetRegisteredChara(1);
    CChara* second = GetRegisteredChara(2);
    CChara* dead = GetRegisteredChara(3);
    EXPECT_EQ(GlobalInt("r"), 1);
    // Where the operated character stands, facing its own way.
    for (const CChara* member : {hero, second}) {
        EXPECT_EQ(member->x, 3);
        EXPECT_EQ(member->y, 3);
        EXPECT_EQ(member->dir, 2);
    }
    EXPECT_EQ(g_renderCenterX, 3);
    EXPECT_EQ(g_renderCenterY, 3);
    EXPECT_EQ(g_renderCenterZ, 0);
    dead->life = 0.0f;
    Main("SetTransit(1, 2, 0, 7); r = PutPlayer();");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(hero->x, 1);
    EXPECT_EQ(hero->y, 2);
    EXPECT_EQ(hero->dir, 3);
    EXPECT_EQ(second->x, 1);
    EXPECT_EQ(dead->x, 3);  // dead members stay
    EXPECT_EQ(dead->y, 3);
    EXPECT_EQ(g_renderCenterX, 1);
    EXPECT_EQ(g_renderCenterY, 2);
    // The transit place after a reset is the corner, height 0, facing 0; alone, the operated
    // character's own placement answers.
    ResetWorld();
    ASSERT_TRUE(LoadMap());
    Main(Operated(4, 2, 2) + "r = PutPlayer(); GetCharaPos(p, &a, &b, &c); d = GetCharaDir(p);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(GlobalInt("a"), 0);
    EXPECT_EQ(GlobalInt("b"), 0);
    EXPECT_EQ(GlobalInt("c"), 0);
    EXPECT_EQ(GlobalDouble("d"), 0.0);
    Main("SetTransit(8, 0, 0, 0); r = PutPlayer() + 5;");
    EXPECT_EQ(GlobalInt("r"), 5);  // off the map
}

TEST_F(CharaRows, PartiesAndGroupRelations) {
    struct Row {
        const char* call;
        int32_t answer;
    };
    const Row rows[] = {
        {"RegisterParty(0, \"zero\")", 0},    {"RegisterParty(-1, \"minus\")", 0},
        {"RegisterParty(1, \"first\")", 1},   {"RegisterParty(1, \"again\")", 0},
        {"RegisterParty(2, \"second\")", 1},  {"SetGroupRelation(1, 2, 3, 0)", 0},
        {"SetGroupRelation(1, 2, -1, 0)", 0}, {"SetGroupRelation(1, 3, 1, 0)", 0},
        {"SetGroupRelation(0, 2, 1, 0)", 0},  {"SetGroupRelation(1, -1, 1, 1)", 0},
        {"SetGroupRelation(1, 2, 1, 1)", 1},  {"SetGroupRelation(2, 1, 2, 0)", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        Main(std::string("r = ") + row.call + ";");
        EXPECT_EQ(GlobalInt("r"), row.answer);
    }
    EXPECT_STREQ(FindParty(1)->name.text, "first");
    EXPECT_STREQ(FindParty(2)->name.text, "second");
    EXPECT_EQ(CRecord::Count(g_parties), 2);
    EXPECT_EQ(FindGroup(kGroupA)->RelationTo(FindGroup(kGroupB)), 1);
    EXPECT_EQ(FindGroup(kGroupB)->RelationTo(FindGroup(kGroupA)), 2);
}

TEST_F(CharaRows, PutRandomCharaPlacesUnregisteredCharactersTheNextMapDeletes) {
    Main("Randomize(5); r = PutRandomChara(2, 2, 3, 6, 4, 4);");
    EXPECT_EQ(GlobalInt("r"), 4);
    ASSERT_EQ(MapCharaCount(), 4);
    std::vector<uint32_t> handles;
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        const CChara* c = node->Chara();
        EXPECT_EQ(c->data->id, kBeast);
        EXPECT_EQ(c->group, FindGroup(kGroupB));
        EXPECT_GE(c->level, 3);
        EXPECT_LE(c->level, 6);
        EXPECT_EQ(c->registered, 0);
        EXPECT_NE(c->cell, nullptr);
        EXPECT_FALSE(c->x == kWallX && c->y == kWallY);
        handles.push_back(c->handle);
    }
    // A group that is not there puts them into none.
    Main("r = PutRandomChara(1, 7, 1, 1, 1, 1);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(g_mapCharas->Next()->Next()->Next()->Next()->Chara()->group, nullptr);
    ASSERT_TRUE(LoadMap());
    EXPECT_EQ(g_mapCharas, nullptr);
    for (uint32_t handle : handles)
        EXPECT_EQ(g_handleTable.Resolve(handle, kCharaHandleType), nullptr);
}

TEST_F(CharaRows, PutRandomCharaMakesNothingWithoutAnythingToDrawOrAPlaceToPut) {
    struct Row {
        const char* call;
        int rolls;  // the generator's draws before the answer
    };
    const Row rows[] = {
        {"PutRandomChara(1, 0, 1, 1, 0, 0)", 1},  // drew no character
        {"PutRandomChara(1, 0, 1, 1, -3, 0)", 1}, {"PutRandomChara(0, 0, 1, 1, 1, 1)", 1},
        {"PutRandomChara(-1, 0, 1, 1, 1, 1)", 1}, {"PutRandomChara(9, 0, 1, 1, 1, 1)", 1},
        {"PutRandomChara(1, 0, 1, 1, 5, 3)", 0},  // inverted counts: no roll
        {"PutRandomChara(1, 0, 9, 3, 1, 1)", 0},  // inverted levels
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        SeedRandom(77);
        for (int i = 0; i < row.rolls; ++i) NextRandom();
        const uint32_t expected = GetRandomState();
        SeedRandom(77);
        Main(std::string("r = ") + row.call + " + 5;");
        EXPECT_EQ(GlobalInt("r"), 5);
        EXPECT_EQ(GetRandomState(), expected);
        EXPECT_EQ(g_mapCharas, nullptr);
    }
    // The empty map of the title has no cells: the count is drawn, then nothing is made.
    ResetWorld();
    ASSERT_EQ(g_currentMap->width, 0);
    SeedRandom(77);
    NextRandom();
    const uint32_t expected = GetRandomState();
    SeedRandom(77);
    Main("r = PutRandomChara(1, 0, 1, 1, 3, 3) + 5;");
    EXPECT_EQ(GlobalInt("r"), 5);
    EXPECT_EQ(GetRandomState(), expected);
    EXPECT_EQ(g_mapCharas, nullptr);
}

TEST_F(CharaRows, PutRandomCharaOnANearlyFullMapPlacesFewerThanDrawn) {
    // Walls everywhere but one cell.
    kestu::pack::Json& map = project_["maps"][0];
    map["fill"] = kestu::pack::Json::parse(R"([{"kind": 2, "objects": [{"kind": 1}]}])");
    map["cells"] = kestu::pack::Json::parse(R"([{"x": 4, "y": 1, "stack": [{"kind": 1}]}])");
    LoadProject();
    Main("Randomize(3); r = PutRandomChara(1, 0, 1, 1, 30, 30);");
    const int placed = GlobalInt("r");
    EXPECT_LT(placed, 30);
    EXPECT_GT(placed, 0);
    EXPECT_EQ(MapCharaCount(), placed);
    for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
        EXPECT_EQ(node->Chara()->x, 4);
        EXPECT_EQ(node->Chara()->y, 1);
    }
}

// ---- The operated character's tests -------------------------------------------------------

TEST_F(CharaRows, PlaceTestsOfTheOperatedCharacter) {
    const char* calls[] = {"CheckPos2(3, 4)", "CheckPos3(3, 4, 0)", "CheckRect2(2, 3, 5, 7)",
                           "CheckRect3(2, 3, 0, 5, 7, 0)", "Investigate(4, 4, -1, -1)"};
    // Nobody operated: 0 whatever the place.
    for (const char* call : calls) {
        Main(std::string("r = ") + call + " + 5;");
        EXPECT_EQ(GlobalInt("r"), 5) << call;
    }
    Main(Operated(3, 4, 2));
    struct Row {
        const char* call;
        int32_t answer;
    };
    const Row rows[] = {
        {"CheckPos2(3, 4)", 1},
        {"CheckPos2(3, -1)", 1},
        {"CheckPos2(-1, -1)", 1},
        {"CheckPos2(4, 4)", 0},
        {"CheckPos3(3, 4, 0)", 1},
        {"CheckPos3(3, 4, 1)", 0},
        {"CheckPos3(3, 4, -1)", 1},
        {"CheckRect2(2, 3, 5, 7)", 1},
        {"CheckRect2(5, 7, 2, 3)", 1},
        {"CheckRect2(4, 0, 5, 5)", 0},
        {"CheckRect2(-1, 5, 0, 5)", 0},
        {"CheckRect2(-1, 4, 0, 4)", 1},
        {"CheckRect3(2, 3, 0, 5, 7, 0)", 1},
        {"CheckRect3(5, 7, 2, 2, 3, 1)", 0},
        {"CheckRect3(5, 7, -1, 2, 3, 0)", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        Main(std::string("r = ") + row.call + ";");
        EXPECT_EQ(GlobalInt("r"), row.answer);
    }
}

TEST_F(CharaRows, SpeakAndInvestigateAnswerOnlyInTheFrameTheCommandIsPressed) {
    // The hero at (2, 2) facing +x; the beast in front of it at (3, 2) facing away.
    Main(Operated(2, 2, 2) +
         "q = CreateChara(2, 1); RegisterChara(2, q);"
         "PutChara(q, 3, 2, -1, 2);");
    const std::string speak = "a = SpeakChara(GetRegistChara(2), 1); b = Investigate(3, 2, 0, 2);";
    Main("PeekAllMessage();" + speak);
    EXPECT_EQ(GlobalInt("a"), 0);
    EXPECT_EQ(GlobalInt("b"), 0);
    host_.Tap(g_actionKeys[kCommandAction]);
    Main("PeekAllMessage();" + speak +
         "c = Investigate(3, 2, -1, -1) + 2 * Investigate(4, 2, -1, -1) +"
         "    4 * Investigate(3, 2, 2, -1) + 8 * Investigate(3, 2, -1, 1) +"
         "    16 * SpeakChara(GetRegistChara(1), 1);"
         "PeekAllMessage(); d = SpeakChara(GetRegistChara(2), 1) + Investigate(3, 2, 0, 2);");
    EXPECT_EQ(GlobalInt("a"), 1);
    EXPECT_EQ(GlobalInt("b"), 1);
    EXPECT_EQ(GlobalInt("c"), 1);  // only the cell in front, at any height and facing
    EXPECT_EQ(GlobalInt("d"), 0);  // the next frame
    const CChara* beast = GetRegisteredChara(2);
    EXPECT_EQ(beast->facingOverride >= 0 ? beast->facingOverride : beast->dir, 0);  // turned
}

// ---- Facing, position and the animation queue ----------------------------------------------

TEST_F(CharaRows, AFacingIsStoredAsGivenAndUsedMasked) {
    Main(
        "p = CreateChara(1, 1); PutChara(p, 2, 2, -1, 0); q = CreateChara(1, 1);"
        "PutChara(q, 2, 3, -1, 0); c = (int)q;");
    CChara* p = Chara("p");
    CChara* q = Chara("c");
    ASSERT_NE(p, nullptr);
    const struct {
        int32_t given;
        int32_t used;
    } rows[] = {{7, 3}, {-1, 3}, {INT_MIN, 0}, {2, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        const std::string given =
            row.given == INT_MIN ? "-2147483647 - 1" : std::to_string(row.given);
        Main("p = (void*)" + std::to_string(p->handle) + "; SetCharaDir(p, " + given +
             "); r = GetCharaDir(p);");
        EXPECT_EQ(GlobalInt("r"), row.given);
        EXPECT_EQ(p->dir, row.given);
        q->dir = row.used;
        int32_t px = 0, py = 0, qx = 0, qy = 0;
        p->GetFrontCell(&px, &py);
        q->GetFrontCell(&qx, &qy);
        EXPECT_EQ(px - p->x, qx - q->x);
        EXPECT_EQ(py - p->y, qy - q->y);
        // Drawn through its four-entry frame tables: the sanitizers see any unmasked index.
        g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 0);
    }
}

TEST_F(CharaRows, PushCharaAnimChecksItsMotionFramesAndMode) {
    Main("p = CreateChara(1, 1); RegisterChara(1, p); PutChara(p, 2, 2, -1, 0);");
    struct Row {
        const char* args;
        int32_t answer;
    };
    const Row rows[] = {
        {"-1, 0, 1", 0}, {"-1, 1, 1", 1}, {"0, 0, 1", 1}, {"3, 2, 2", 1}, {"4, 1, 1", 0},
        {"-2, 1, 1", 0}, {"1, -1, 1", 0}, {"1, 1, 0", 0}, {"1, 1, 3", 0}, {"2, 1, 2", 1},
    };
    int queued = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        Main(std::string("r = PushCharaAnim(GetRegistChara(1), ") + row.args + ");");
        EXPECT_EQ(GlobalInt("r"), row.answer);
        queued += row.answer;
        EXPECT_EQ(CRecord::Count(GetRegisteredChara(1)->animQueue), queued);
    }
}

TEST_F(CharaRows, GetCharaPosDuringAStepGivesTheCellBeingLeft) {
    Main(
        "p = CreateChara(1, 1); RegisterChara(1, p); PutChara(p, 2, 2, -1, 0);"
        "r = PushCharaAnim(p, 2, 1, 1);");
    ASSERT_EQ(GlobalInt("r"), 1);
    CChara* p = GetRegisteredChara(1);
    // One animated pass starts the step.
    g_currentMap->Render(g_renderOriginX, g_renderOriginY, g_renderDir, 1);
    ASSERT_NE(p->stepFrame, 0);
    EXPECT_EQ(p->x, 3);
    Main("a = -7; b = -7; c = -7; GetCharaPos(GetRegistChara(1), &a, &b, 0);");
    EXPECT_EQ(GlobalInt("a"), 2);
    EXPECT_EQ(GlobalInt("b"), 2);
    EXPECT_EQ(GlobalInt("c"), -7);  // a null out-pointer is skipped
}

TEST_F(CharaRows, WaitCharaAnimPresentsUntilTheQueueIsDone) {
    Main(
        "p = CreateChara(1, 1); RegisterChara(1, p); q = CreateChara(2, 1);"
        "RegisterChara(2, q);");
    // Off the map: at once.
    int before = Presents();
    Main("WaitCharaAnim(GetRegistChara(2), 6);");
    EXPECT_EQ(Presents(), before);
    // On the map and idle: at once too.
    Main("PutChara(GetRegistChara(1), 1, 1, -1, 2); WaitCharaAnim(GetRegistChara(1), 0);");
    EXPECT_EQ(Presents(), before);
    // Two steps and a wait of 5 passes; nobody else moves.
    Main(
        "p = GetRegistChara(1); PushCharaAnim(p, 2, 2, 1); PushCharaAnim(p, -1, 5, 1);"
        "PutChara(GetRegistChara(2), 4, 4, -1, 0); PushCharaAnim(GetRegistChara(2), 3, 1, 1);"
        "WaitCharaAnim(p, 6); GetCharaPos(p, &a, &b, &c);");
    const CChara* hero = GetRegisteredChara(1);
    EXPECT_TRUE(hero->IsIdle());
    EXPECT_EQ(GlobalInt("a"), 3);
    EXPECT_EQ(GlobalInt("b"), 1);
    const int frames = Presents() - before;
    EXPECT_GE(frames, 2 * hero->stepLength + 5);
    EXPECT_LE(frames, 2 * hero->stepLength + 7);
    // A character whose death fade ends leaves the map while it is waited for.
    CChara* beast = GetRegisteredChara(2);
    beast->life = 0.0f;
    beast->Kill();
    before = Presents();
    Main("WaitCharaAnim(GetRegistChara(2), 0);");
    EXPECT_GT(Presents(), before);
    EXPECT_TRUE(beast->cell == nullptr || beast->IsIdle());
}

// ---- Handles ------------------------------------------------------------------------------

// Every built-in that takes a character, given 0, a handle a map load staled, a value of the
// handle range that names nothing, or the address of a variable: nothing changes, the answer
// is the failure one, no out-pointer is written, no frame runs.
TEST_F(CharaRows, EveryCharacterArgumentRefusesWhatIsNoLivingCharacter) {
    // A living character to compare: registered, operated, on the map, in a party.
    Main(Operated(2, 2, 1) +
         "RegisterParty(1, \"band\"); SetCharaParty(p, 1);"
         "SetCharaName(p, \"Hero\", \"\"); SetCharaFace(p, 4);"
         "SetCharaGroup(p, 1);");
    Main("p = CreateChara(2, 1); PutChara(p, 4, 4, -1, 0);");
    const uint32_t stale = uint32_t(GlobalInt("p"));
    ASSERT_TRUE(LoadMap());
    ASSERT_EQ(g_handleTable.Resolve(stale, kCharaHandleType), nullptr);
    Main("PutChara(GetRegistChara(1), 2, 2, -1, 1);");
    CChara* hero = GetRegisteredChara(1);
    ASSERT_TRUE(hero->cell != nullptr);
    auto snapshot = [&] {
        return std::vector<std::string>{
            hero->name.text,
            hero->messageName.text,
            std::to_string(hero->face),
            std::to_string(reinterpret_cast<uintptr_t>(hero->group)),
            std::to_string(reinterpret_cast<uintptr_t>(hero->party)),
            std::to_string(hero->dir),
            std::to_string(hero->frozen),
            std::to_string(hero->x),
            std::to_string(hero->y),
            std::to_string(CRecord::Count(hero->animQueue)),
            std::to_string(RegisteredCount()),
            std::to_string(MapCharaCount()),
            std::to_string(FindParty(1)->MemberCount()),
            std::to_string(reinterpret_cast<uintptr_t>(g_currentChara))};
    };
    const std::vector<std::string> before = snapshot();
    const std::string bad[] = {"(void*)0", "(void*)" + std::to_string(stale), "(void*)2147483647",
                               "(void*)&r"};
    const char* calls[] = {
        "r = RegisterChara(5, h);",
        "SetCharaName(h, \"X\", \"Y\");",
        "SetCharaFace(h, 9);",
        "SetCharaGroup(h, 2);",
        "SetCharaParty(h, 1);",
        "r = SetCurrentChara(h);",
        "r = PutChara(h, 1, 1, -1, 0);",
        "FreezeChara(h, 1);",
        "r = SpeakChara(h, 1);",
        "GetCharaPos(h, &a, &b, &c);",
        "r = GetCharaDir(h);",
        "SetCharaDir(h, 3);",
        "r = PushCharaAnim(h, 0, 1, 1);",
        "WaitCharaAnim(h, 6);",
    };
    for (const std::string& handle : bad) {
        for (const char* call : calls) {
            SCOPED_TRACE(handle + " " + call);
            const int presents = Presents();
            Main("void* h = " + handle + "; r = -7; a = -7; b = -7; c = -7; " + call);
            EXPECT_EQ(GlobalInt("r"), std::string(call).rfind("r =", 0) == 0 ? 0 : -7);
            EXPECT_EQ(GlobalInt("a"), -7);
            EXPECT_EQ(GlobalInt("b"), -7);
            EXPECT_EQ(GlobalInt("c"), -7);
            EXPECT_EQ(Presents(), presents);
            EXPECT_EQ(snapshot(), before);
        }
    }
}

TEST_F(CharaRows, ReadingThroughAHandleIsAHardFault) {
    Main(Operated(1, 1, 0));
    g_scriptFault = {};
    EXPECT_THROW(Main("r = *(int*)GetCurrentChara();"), CScriptFaultHandler);
    EXPECT_EQ(g_scriptFault.kind, ScriptFaultKind::HandleAsData);
    EXPECT_EQ(g_scriptFault.address, g_currentChara->handle);
}

// ---- Characters nobody took ------------------------------------------------------------------

TEST_F(CharaRows, TheResetFreesWhatCreateCharaMadeAndNothingTook) {
    Main(
        "p = CreateChara(1, 1); q = CreateChara(2, 1); RegisterChara(1, q);"
        "w = CreateChara(1, 1); PutChara(w, 1, 1, -1, 0); a = (int)q; b = (int)w;"
        "CreateChara(2, 5);");
    const uint32_t handles[] = {uint32_t(GlobalInt("p")), uint32_t(GlobalInt("a")),
                                uint32_t(GlobalInt("b"))};
    for (uint32_t handle : handles)
        ASSERT_NE(g_handleTable.Resolve(handle, kCharaHandleType), nullptr);
    // A map load leaves the one nobody took; only the map's one goes.
    ASSERT_TRUE(LoadMap());
    EXPECT_NE(g_handleTable.Resolve(handles[0], kCharaHandleType), nullptr);
    EXPECT_EQ(g_handleTable.Resolve(handles[2], kCharaHandleType), nullptr);
    ResetWorld();
    // LeakSanitizer sees the rest: none is left.
    for (uint32_t handle : handles)
        EXPECT_EQ(g_handleTable.Resolve(handle, kCharaHandleType), nullptr);
}

// Many made, every other one registered: the list of those nobody took is looked over as it
// grows, and the reset frees each of them once (the sanitizers see a leak or a second delete).
TEST_F(CharaRows, ManyCharactersNobodyTookAreFreedOnce) {
    Main(
        "for (i = 1; i <= 300; i++) { q = CreateChara(1, 1); if (i % 2 == 0) RegisterChara(i, q);"
        "  if (i % 3 == 0) PutChara(q, i % 6, 1, -1, 0); if (i == 7) p = q; }");
    EXPECT_EQ(RegisteredCount(), 150);
    EXPECT_EQ(MapCharaCount(), 100);
    ASSERT_NE(Chara("p"), nullptr);  // unregistered, on no map
    const uint32_t seventh = uint32_t(GlobalInt("p"));
    ResetWorld();
    EXPECT_EQ(g_handleTable.Resolve(seventh, kCharaHandleType), nullptr);
    EXPECT_EQ(g_registeredCharas, nullptr);
}

TEST_F(CharaRows, CreateCharaWithTheHandleTableFullAnswersNothing) {
    // All but 40 slots taken by objects of another type.
    int dummy = 0;
    std::vector<uint32_t> taken;
    while (uint32_t h = g_handleTable.Register(&dummy, 99)) taken.push_back(h);
    for (int i = 0; i < 40; ++i) {
        g_handleTable.Release(taken.back());
        taken.pop_back();
    }
    Main("for (i = 0; i < 100000; i++) if ((int)CreateChara(1, 1) != 0) a++;");
    EXPECT_EQ(GlobalInt("a"), 40);
    for (uint32_t h : taken) g_handleTable.Release(h);
    ResetWorld();  // frees the 40; LeakSanitizer sees no other
}

// With the handle table nearly full and full, PutRandomChara places only the characters that
// get a handle: the count it answers is the characters GetMapChara finds on the map, place by
// place and height by height, and the map holds no other. (The seed puts each on a place of
// its own: characters that share a place show as the first of them.)
TEST_F(CharaRows, PutRandomCharaPlacesOnlyCharactersWithAHandle) {
    int dummy = 0;
    std::vector<uint32_t> taken;
    const std::string side = std::to_string(kSide);
    for (const int free : {3, 1, 0}) {
        SCOPED_TRACE(std::to_string(free) + " slots free");
        ResetWorld();  // the characters of the row before go, their slots with them
        ASSERT_TRUE(LoadMap());
        while (uint32_t h = g_handleTable.Register(&dummy, 99)) taken.push_back(h);
        for (int i = 0; i < free; ++i) {
            g_handleTable.Release(taken.back());
            taken.pop_back();
        }
        Main(
            "int x; int y; int h; int top; Randomize(1);\n"
            "r = PutRandomChara(1, 0, 1, 1, 20, 20);\n"
            "for (x = 0; x < " +
            side + "; x++) for (y = 0; y < " + side +
            "; y++)\n"
            "  for (h = 0; (int)(q = GetMapChara(x, y, h, &top)) != 0; h = top + 1) c++;");
        EXPECT_EQ(GlobalInt("r"), free);
        EXPECT_EQ(GlobalInt("c"), free);
        EXPECT_EQ(MapCharaCount(), free);
        for (CCharaList* node = g_mapCharas; node != nullptr; node = node->Next()) {
            EXPECT_EQ(g_handleTable.Resolve<CChara>(node->Chara()->handle, kCharaHandleType),
                      node->Chara());
        }
    }
    for (uint32_t h : taken) g_handleTable.Release(h);
    ResetWorld();  // LeakSanitizer sees none left
}

// ---- The hero ----------------------------------------------------------------------------------

// The map function's road into play: the hero made, kept, operated and put at the transit place,
// then the frames of play with RIGHT held: it walks the step the view turns RIGHT into and is
// drawn where it stands. A second member takes over on D, the view gliding to it.
TEST_F(CharaRows, TheHeroWalksWhereTheViewTurnsRightAndHandsOver) {
    struct Row {
        int32_t view;
        int32_t fromX, fromY;
        int32_t stepX, stepY;
    };
    const Row rows[] = {{0, 0, 2, 1, 0}, {1, 2, 5, 0, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.view);
        ResetWorld();
        ASSERT_TRUE(LoadMap());
        g_renderDir = row.view;
        host_.KeyDown(kRightKey);
        Main(
            "p = CreateChara(1, 1); RegisterChara(1, p); SetCurrentChara(p);"
            "SetTransit(" +
            std::to_string(row.fromX) + ", " + std::to_string(row.fromY) +
            ", 0, 0); r = PutPlayer();"
            "for (i = 0; i < 9; i++) { PeekAllMessage(); NormalProcess(1); }"
            "GetCharaPos(p, &a, &b, 0);");
        host_.KeyUp(kRightKey);
        EXPECT_EQ(GlobalInt("r"), 1);
        const CChara* hero = GetRegisteredChara(1);
        const int steps =
            (GlobalInt("a") - row.fromX) * row.stepX + (GlobalInt("b") - row.fromY) * row.stepY;
        EXPECT_GE(steps, 1);
        EXPECT_EQ(GlobalInt("a"), row.fromX + steps * row.stepX);
        EXPECT_EQ(GlobalInt("b"), row.fromY + steps * row.stepY);
        // Let the last step end, then look where it stands.
        Main("for (i = 0; i < 6; i++) { PeekAllMessage(); NormalProcess(1); }");
        ASSERT_EQ(hero->stepFrame, 0);
        int32_t sx = 0, sy = 0;
        g_currentMap->ProjectCell(&sx, &sy, hero->x, hero->y, g_renderOriginX, g_renderOriginY,
                                  g_renderDir);
        const uint32_t probe = g_screen->pixels[(sy - 12) * 640 + sx + 20] & 0xFFFFFF;
        EXPECT_EQ(probe, kHeroColour) << std::hex << probe;
    }
    // A second member of the party; D hands control over, the view gliding over 3 presents.
    Main(
        "RegisterParty(1, \"band\"); SetCharaParty(GetRegistChara(1), 1);"
        "q = CreateChara(2, 1); RegisterChara(2, q); SetCharaParty(q, 1);"
        "PutChara(q, 0, 0, -1, 0);");
    const int before = Presents();
    host_.Tap(kPreviousMemberKey);
    Main("PeekAllMessage(); NormalProcess(1); r = GetCurrentChara() == GetRegistChara(2);");
    EXPECT_EQ(GlobalInt("r"), 1);
    EXPECT_EQ(Presents() - before, 3 + 1);
}

}  // namespace

namespace {

// ---- The hero through the headless player ------------------------------------------------------

class HeroRun : public apptest::PlayRun {
protected:
    void SetUp() override {
        PlayRun::SetUp();
        apptest::AddRowWorld(project_, apptest::kPlayKey);
        Scenario()["titleFunction"] = "Title";
    }
};

// A new game from the title into the map function: the hero made, kept, operated and put at
// the transit place, then play frames while RIGHT is held; it stands one or more cells along
// +x and is drawn there. A second member joins; D hands control over.
TEST_F(HeroRun, TheMapFunctionPutsTheHeroWhoWalksAndHandsOver) {
    // Where the top face of each cell (x, 2) shows when the view is centred on (0, 2) and the
    // view does not move (the hero stays within the scroll margin): probes inside the figure.
    CMap map(kSide, kSide);
    int32_t sx = 0, sy = 0;
    map.ProjectCell(&sx, &sy, 0, 2, 0, 0, 0);
    const int32_t originX = 300 - sx;
    const int32_t originY = 230 - sy;
    std::string probes;
    for (int32_t x = 0; x < kSide; ++x) {
        map.ProjectCell(&sx, &sy, x, 2, originX, originY, 0);
        probes += "px[" + std::to_string(x) + "] = " + std::to_string(sx + 20) + "; py[" +
                  std::to_string(x) + "] = " + std::to_string(sy - 12) + ";\n";
    }
    SetSource(R"(globalsave int hx = -1;
globalsave int hy = -1;
globalsave int probe = 0;
globalsave int handed = 0;
globalsave int frames = 0;
int px[6];
int py[6];
void Title()
{
    NewGame();
}
mapfunc MapA()
{
    void* c;
    void* q;
    int i;
)" + probes + R"(
    c = CreateChara(1, 1);
    RegisterChara(1, c);
    SetCurrentChara(c);
    SetTransit(0, 2, 0, 0);
    PutPlayer();
    for (i = 0; i < 20; i++) {
        PeekAllMessage();
        NormalProcess(1);
    }
    GetCharaPos(c, &hx, &hy, 0);
    probe = GetPixel(-1, px[hx], py[hx]);
    RegisterParty(1, "band");
    SetCharaParty(c, 1);
    q = CreateChara(2, 1);
    RegisterChara(2, q);
    SetCharaParty(q, 1);
    PutChara(q, 0, 0, -1, 0);
    for (i = 0; i < 30 && GetCurrentChara() == c; i++) {
        PeekAllMessage();
        NormalProcess(1);
    }
    handed = GetCurrentChara() == q;
    frames = i;
    ForceShutDown();
}
)");
    Write();
    const apptest::RunResult r =
        Run("on \"mapfunc \\\"MapA\\\"\" down RIGHT\n"
            "+10 up RIGHT\n"
            "+15 tap D\n"
            "limit presents 3000\n");
    std::string steps;
    for (const std::string& line : apptest::Steps(r.TraceLines())) steps += line + "\n";
    ASSERT_EQ(r.status, 0) << r.err << steps;
    const auto saved = Saved({"hx", "hy", "probe", "handed", "frames"});
    EXPECT_GE(saved.at("hx"), 1);
    EXPECT_LE(saved.at("hx"), 3);
    EXPECT_EQ(saved.at("hy"), 2);
    EXPECT_EQ(uint32_t(saved.at("probe")) & 0xFFFFFF, kHeroColour);
    EXPECT_EQ(saved.at("handed"), 1);
    EXPECT_GE(saved.at("frames"), 1);
    EXPECT_LE(saved.at("frames"), 10);
}

}  // namespace

namespace {

// A handle read as memory is a hard fault: its message names the handle, then the title.
TEST_F(HeroRun, ReadingTheOperatedCharacterAsMemoryFaultsBackToTheTitle) {
    SetSource(R"(void Title()
{
    while (1) {
        PeekAllMessage();
        if (SysButton(6) == 2) NewGame();
        if (SysButton(7) == 2) ForceShutDown();
        SyncFrame();
        FlipScreen();
    }
}
mapfunc MapA()
{
    void* c;
    int i;
    c = CreateChara(1, 1);
    RegisterChara(1, c);
    SetCurrentChara(c);
    i = *(int*)GetCurrentChara();
    ExitMapFunc();
}
)");
    Write();
    const apptest::RunResult r =
        Run("on \"phase title\" tap Z\n"
            "on \"phase title\" tap X\n"
            "answer ok\n"
            "limit presents 3000\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = r.TraceLines();
    const int fault = apptest::Find(lines, "flow CScriptFaultHandler");
    ASSERT_GE(fault, 0);
    const int box = apptest::Find(lines, "box ", size_t(fault));
    ASSERT_GE(box, 0);
    EXPECT_NE(lines[size_t(box)].find("キャラクタハンドルをデータとして参照しました。(7"),
              std::string::npos)
        << lines[size_t(box)];
    EXPECT_GT(apptest::Find(lines, "phase title", size_t(box)), box);
}

}  // namespace
