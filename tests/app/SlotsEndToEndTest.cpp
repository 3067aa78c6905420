// Save slots end to end: a slot written in process through the player's slot writer, then the
// headless player's title, load menu and play phase on the saved next map, whose map function
// reports what it found into globalsave variables that Global.ks brings back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/MainLoop.h"
#include "platform/CString.h"
#include "platform/host/TextCodec.h"
#include "scenario/CharaData.h"
#include "scenario/ScenarioData.h"
#include "script/runtime/Script.h"
#include "tests/app/PlayFixture.h"
#include "tests/app/SlotFixture.h"
#include "world/model/Chara.h"
#include "world/model/CharaList.h"
#include "world/model/Map.h"
#include "world/model/WorldScript.h"

namespace {

using apptest::Find;
using apptest::RunResult;
using kestu::pack::Json;
using Lines = std::vector<std::string>;

// The slot's state in localsave variables; the map functions report into globalsave ones.
const char* const kScripts = R"(localsave int g_steps = 0;
localsave string g_word = "none";
globalsave int g_map = 0;
globalsave int g_seenSteps = -1;
globalsave int g_seenWord = 0;
globalsave int g_hero = -1;
globalsave int g_put = -1;
globalsave int g_px = -1;
globalsave int g_py = -1;
globalsave int g_ph = -1;
globalsave int g_pdir = -1;
void Prepare()
{
    g_steps = 12;
    g_word = "saved";
}
mapfunc MapA()
{
    g_map = 1;
    ForceShutDown();
}
mapfunc MapB()
{
    void* c;
    g_map = 2;
    g_seenSteps = g_steps;
    if (strcmp(g_word, "saved") == 0) g_seenWord = 1;
    c = GetCurrentChara();
    g_hero = 0;
    if ((int)c != 0) {
        g_hero = 1;
        g_put = PutPlayer();
        GetCharaPos(c, &g_px, &g_py, &g_ph);
        g_pdir = GetCharaDir(c);
    }
    ForceShutDown();
}
)";

std::string Sjis(const char* utf8) {
    std::string out;
    kestu::Utf8ToCp932(utf8, out);
    return out;
}

// A window that has opened takes its answer two pumps after its trace line.
std::string Answer(const std::string& key) {
    return "on \"window select\" up Z\n+2 tap " + key + "\n";
}
// The built-in title's menu opens on its first entry, the load.
const std::string kTitleLoad = "pump 3 tap Z\n" + Answer("Z");

// The indices of the lines, each the first that begins so after the one before; fails the
// test for a line that does not come.
std::vector<int> InOrder(const Lines& lines, const std::vector<std::string>& prefixes) {
    std::vector<int> at;
    size_t from = 0;
    for (const std::string& prefix : prefixes) {
        const int i = Find(lines, prefix, from);
        EXPECT_GE(i, 0) << "missing after line " << from << ": " << prefix;
        if (i < 0) break;
        at.push_back(i);
        from = static_cast<size_t>(i) + 1;
    }
    at.resize(prefixes.size(), -1);
    return at;
}

class SlotsEndToEnd : public apptest::PlayRun {
public:
    void SetUp() override {
        PlayRun::SetUp();
        apptest::AddSlotWorld(project_);
        Scenario()["saveSlotCount"] = 4;
        Scenario()["terms"] = Json::object({{"9", "レベル"}});
        AddMap("B.map", "MapB", 6, 6);
        project_["maps"].back()["name"] = "試しの原";
        project_["maps"].back()["fill"] = Json::array({Json::object({{"kind", 1}})});
        SetSource(kScripts);
        Write();
    }
    // Slot 0: the hero (registered as 1, level 3) operated at (2, 3), height 0, facing 1;
    // slot 1: nobody operated. Both on "B.map", saved on the map "試しの原", with the
    // localsave values Prepare sets.
    void WriteSlots() {
        for (int32_t slot : {0, 1}) {
            ASSERT_TRUE(apptest::WriteFixtureSlot(game_, slot, [slot] {
                g_nextMapName = CString("B.map");
                g_currentMap->name = CString(Sjis("試しの原").c_str());
                ASSERT_TRUE(g_script->RunFunction(CString("Prepare")));
                if (slot != 0) return;
                auto* hero = new CChara(static_cast<CCharaData*>(g_scenarioData->charaList), 3);
                ASSERT_TRUE(RegisterChara(1, hero));
                hero->x = 2;
                hero->y = 3;
                hero->z = 0;
                hero->dir = 1;
                g_currentChara = hero;
            })) << slot;
        }
    }
};

TEST_F(SlotsEndToEnd, TheTitleLoadsASlotAndPlaysItsNextMapWithItsState) {
    WriteSlots();
    struct Row {
        int slot;
        bool hero;
    };
    for (const Row& row : {Row{0, true}, Row{1, false}}) {
        // The list, then the question.
        const std::string toSlot =
            row.slot == 0 ? Answer("Z")
                          : "on \"window select\" up Z\n+2 tap DOWN\n" + std::string("+3 tap Z\n");
        const RunResult r = Run(kTitleLoad + toSlot + Answer("Z") + "limit presents 3000\n");
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        const Lines lines = r.TraceLines();
        InOrder(lines,
                {"phase title", "option #", "window select", "flow CLoadHandler", "phase play 0",
                 "map \"B.map\" ok", "mapfunc \"MapB\"", "flow CShutDownHandler", "step End"});
        EXPECT_EQ(Find(lines, "mapfunc \"MapA\""), -1);
        // The list: the hero's line under slot 0, none under slot 1, its texts without colour.
        const int first = Find(lines, "option #FFFFFF \"< 0>: \"");
        ASSERT_GE(first, 0) << r.trace;
        Lines list;
        for (size_t i = size_t(first); i < lines.size() && list.size() < 8; ++i) {
            const size_t colour = lines[i].find(" #");
            if (colour != std::string::npos)
                list.push_back(lines[i].substr(0, colour) + lines[i].substr(colour + 8));
        }
        EXPECT_EQ(list, (Lines{"option \"< 0>: \"", "push \"01/02/03 04:05:06\\n\"",
                               "push \"試しの原\\n\"", "push \"勇者 レベル3\"", "option \"< 1>: \"",
                               "push \"01/02/03 04:05:06\\n\"", "push \"試しの原\\n\"",
                               "option \"< 2>: NO DATA\""}));

        const auto saved = Saved({"g_map", "g_seenSteps", "g_seenWord", "g_hero", "g_put", "g_px",
                                  "g_py", "g_ph", "g_pdir"});
        EXPECT_EQ(saved.at("g_map"), 2) << row.slot;
        EXPECT_EQ(saved.at("g_seenSteps"), 12) << row.slot;
        EXPECT_EQ(saved.at("g_seenWord"), 1) << row.slot;
        EXPECT_EQ(saved.at("g_hero"), row.hero ? 1 : 0) << row.slot;
        if (row.hero) {
            // Put back where it stood.
            EXPECT_EQ(saved.at("g_put"), 1);
            EXPECT_EQ(saved.at("g_px"), 2);
            EXPECT_EQ(saved.at("g_py"), 3);
            EXPECT_EQ(saved.at("g_ph"), 0);
            EXPECT_EQ(saved.at("g_pdir"), 1);
        }
    }
}

// The scripts changed their layout since the save: the slot unscrambles, the game is reset
// and read, the variables do not fit. The damaged message, then the title again.
TEST_F(SlotsEndToEnd, ASlotOfScriptsWhoseSourceWasRenamedGoesBackToTheTitle) {
    WriteSlots();
    const std::string slot = apptest::ReadFile(game_ / "Local0000.ks");
    project_["scripts"]["sources"][0]["name"] = "Renamed.ks";
    Write();
    {
        std::ofstream out(game_ / "Local0000.ks", std::ios::binary);
        out << slot;
    }
    const RunResult r = Run(kTitleLoad + Answer("Z") + Answer("Z") +
                            "answer ok\non \"phase title\" tap ESCAPE\nlimit presents 3000\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const Lines lines = r.TraceLines();
    const auto at = InOrder(lines, {"phase title", "step ResetGameState", "step ResetGameState",
                                    "box ", "flow CInitHandler", "phase title", "step End"});
    if (at.back() < 0) return;
    EXPECT_NE(lines[size_t(at[3])].find("Local0000.ks"), std::string::npos) << lines[size_t(at[3])];
    EXPECT_NE(r.out.find(R"(\"Local0000.ks\"\nデータファイルが壊れています。)"), std::string::npos)
        << r.out;
    EXPECT_EQ(Find(lines, "phase play"), -1);
    EXPECT_EQ(Saved({"g_map"}).at("g_map"), 0);
}

}  // namespace
