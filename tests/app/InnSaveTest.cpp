// The inn's save end to end: a map function saves through the inn, goes back to the title, and
// the title loads the slot into the same map function; a kill while the slot is written, and a
// failed rename in process, leave the old slot whole and never say the save was done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "app/SaveSlots.h"
#include "app/SystemMenus.h"
#include "app/builtins/ItemBuiltins.h"
#include "platform/AtomicWriter.h"
#include "platform/DataFile.h"
#include "platform/Trace.h"
#include "script/runtime/Script.h"
#include "tests/app/AppFixture.h"
#include "tests/app/PlayFixture.h"
#include "tests/app/ProjectFixture.h"
#include "world/model/Chara.h"
#include "world/model/ItemContainer.h"
#include "world/model/WorldScript.h"

namespace {

using apptest::Find;
using apptest::RunResult;
using Lines = std::vector<std::string>;

// The first visit (the mark unset) makes the hero, gives it 100, marks the game and saves
// through the inn before going back to the title; a loaded game (the mark set) reports what
// it found: the visit it was saved in when the hero is there with its money, else -1.
const char* const kScripts = R"(localsave int l_mark;
localsave int l_visit;
globalsave int g_runs = 0;
globalsave int g_result = 0;
mapfunc MapA()
{
    void* c;
    if (l_mark == 42) {
        c = GetCurrentChara();
        g_result = -1;
        if ((int)c != 0 && GetCharaMoney(c) == 100) g_result = l_visit;
        ForceShutDown();
    }
    g_runs = g_runs + 1;
    c = CreateChara(1, 1);
    RegisterChara(1, c);
    SetCurrentChara(c);
    PutChara(c, 1, 1, -1, 0);
    GiveCharaMoney(c, 100);
    l_mark = 42;
    l_visit = g_runs;
    ExecuteInn("いらっしゃいませ", ".wav", 10, 1, 0);
    BackToTitle();
}
)";

// A window that has opened takes its answer two pumps after its trace line.
std::string Answer(const std::string& loop, const std::string& key) {
    return "on \"window " + loop + "\" up Z\n+2 tap " + key + "\n";
}
// From the built-in title to a new game: the menu opens on the load, one up is the new game.
const std::string kNewGame = "pump 3 tap Z\non \"window select\" tap UP\n+3 tap Z\n";
// In the inn: down to the save, slot 0 (`confirm`: it holds a save, so the question comes),
// the done window, then leave the inn.
std::string SaveAtTheInn(bool confirm) {
    return "on \"window select \\\"どうしますか？\\\"\" up Z\n+2 tap DOWN\n+3 tap Z\n" +
           Answer("select", "Z") + (confirm ? Answer("select", "Z") : "") + Answer("message", "Z") +
           Answer("select", "X");
}
// At the title: the load, slot 0, the load's question.
const std::string kLoadAtTheTitle = "on \"phase title\" up Z\n+5 tap Z\n" + Answer("select", "Z") +
                                    Answer("select", "Z") + Answer("select", "Z");
const std::string kLoadFromTheStart =
    "pump 3 tap Z\n" + Answer("select", "Z") + Answer("select", "Z") + Answer("select", "Z");
const std::string kLimit = "limit presents 20000\n";

// The player runs under a shell that waits for its "holding write" line and kills it then
// (or lets it end when no write holds).
const std::vector<std::string> kKillWhenHeld = {
    "sh", "-c",
    "f=$(mktemp); \"$@\" 2>\"$f\" & p=$!; "
    "while ! grep -q 'holding write' \"$f\"; do kill -0 $p 2>/dev/null || break; sleep 0.05; "
    "done; kill -9 $p 2>/dev/null; wait $p; s=$?; cat \"$f\" >&2; rm -f \"$f\"; exit $s",
    "sh"};

// The fields of a slot header.
struct Header {
    std::vector<std::string> texts;  // date, time, map name, character name (CP932)
    uint32_t level = 0;
};

class InnSave : public apptest::PlayRun {
public:
    void SetUp() override {
        PlayRun::SetUp();
        apptest::AddRowWorld(project_, apptest::kPlayKey);
        Scenario()["saveSlotCount"] = 4;
        SetSource(kScripts);
        Write();
    }
    std::string Slot() const { return apptest::ReadFile(game_ / "Local0000.ks"); }
    bool Leftover() const { return apptest::fs::exists(game_ / ".Local0000.ks.kestu-write"); }
    int Result() { return int(Saved({"g_result"}).at("g_result")); }
    RunResult RunKilled(const std::string& schedule, const std::string& hold) {
        const apptest::fs::path file = temp_.Path() / "schedule.txt";
        std::ofstream(file) << schedule;
        return apptest::RunHeadless(elsewhere_, {"--input", file.string(), "--hold-write", hold},
                                    {"KESTU2KIT_CALL", (game_ / "Main.ks2").string()},
                                    kKillWhenHeld);
    }
    // The header of slot 0 behind its scramble; fails the test when it does not read.
    static Header ReadHeader(const std::string& bytes) {
        Header header;
        std::vector<uint8_t> payload;
        EXPECT_TRUE(CDataFile::UnscrambleBytes(reinterpret_cast<const uint8_t*>(bytes.data()),
                                               bytes.size(), apptest::kPlayKey, payload));
        size_t at = 4;  // the version word
        const auto word = [&] {
            uint32_t v = 0;
            if (at + 4 <= payload.size()) std::memcpy(&v, payload.data() + at, 4);
            at += 4;
            return v;
        };
        for (int i = 0; i < 4; ++i) {
            const uint32_t length = word();
            if (at + length > payload.size()) {
                ADD_FAILURE() << "cut at text " << i;
                return header;
            }
            header.texts.emplace_back(reinterpret_cast<const char*>(payload.data() + at), length);
            at += length + 1;
        }
        header.level = word();
        return header;
    }
};

TEST_F(InnSave, TheInnSavesTheTitleLoadsAndTheMapFunctionFindsTheGame) {
    const RunResult r = Run(kNewGame + SaveAtTheInn(false) + kLoadAtTheTitle + kLimit);
    ASSERT_EQ(r.status, 0) << r.err;
    const Lines lines = r.TraceLines();
    // The save was done once, and the load menu listed it.
    EXPECT_GE(Find(lines, "push #FFFFFF \"セーブ: データ0\\n完了しました。\""), 0);
    const int listed = Find(lines, "option #FFFFFF \"< 0>: \"");
    ASSERT_GE(listed, 0);
    EXPECT_EQ(lines[size_t(listed + 1)], "push #FFFFFF \"01/02/03 04:05:06\\n\"");
    EXPECT_EQ(Result(), 1);
    EXPECT_FALSE(Leftover());

    const Header header = ReadHeader(Slot());
    ASSERT_EQ(header.texts.size(), 4u);
    EXPECT_EQ(header.texts[0], "01/02/03");
    EXPECT_EQ(header.texts[1], "04:05:06");
    EXPECT_EQ(apptest::Utf8(header.texts[2]), "試しの原");
    EXPECT_EQ(apptest::Utf8(header.texts[3]), "勇者");
    EXPECT_EQ(header.level, 1u);
}

// Killed before the slot's rename, the old slot stands byte for byte and the next run lists and
// loads it; the next save replaces what the kill left. Killed after the rename, the new slot is
// whole.
TEST_F(InnSave, AKillDuringTheSaveLeavesTheOldSlotWhole) {
    ASSERT_EQ(Run(kNewGame + SaveAtTheInn(false) + kLoadAtTheTitle + kLimit).status, 0);
    ASSERT_EQ(Result(), 1);
    const std::string old = Slot();

    const RunResult held = RunKilled(kNewGame + SaveAtTheInn(true) + kLimit, "Local0000.ks:synced");
    EXPECT_EQ(held.status, 128 + 9) << held.err;
    EXPECT_NE(held.err.find("headless: holding write \"Local0000.ks\" synced"), std::string::npos)
        << held.err;
    EXPECT_EQ(Slot(), old);
    EXPECT_TRUE(Leftover());

    const RunResult loaded = Run(kLoadFromTheStart + kLimit);
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_GE(Find(loaded.TraceLines(), "option #FFFFFF \"< 0>: \""), 0);
    EXPECT_EQ(Result(), 1);

    // The third new game saves over the slot; the fourth is killed after its rename.
    ASSERT_EQ(Run(kNewGame + SaveAtTheInn(true) + kLoadAtTheTitle + kLimit).status, 0);
    EXPECT_EQ(Result(), 3);
    EXPECT_FALSE(Leftover());
    const RunResult renamed =
        RunKilled(kNewGame + SaveAtTheInn(true) + kLimit, "Local0000.ks:renamed");
    EXPECT_EQ(renamed.status, 128 + 9) << renamed.err;
    ASSERT_EQ(Run(kLoadFromTheStart + kLimit).status, 0);
    EXPECT_EQ(Result(), 4);
}

// A stay in a title function, before any map: the fades come back to the empty map, a screen
// cleared to the back colour, and the title function goes on.
TEST_F(InnSave, AStayInATitleFunctionFadesInToTheClearedScreen) {
    Scenario()["titleFunction"] = "Title";
    SetSource(R"(globalsave int g_result = 0;
globalsave int g_money = -1;
void Title()
{
    void* c;
    c = CreateChara(1, 1);
    RegisterChara(1, c);
    SetCurrentChara(c);
    GiveCharaMoney(c, 100);
    SetBackColor(0x203040);
    g_result = ExecuteInn("", ".wav", 10, 0, 0);
    g_money = GetCharaMoney(c);
    ForceShutDown();
}
)");
    Write();
    const RunResult r = Run(Answer("select", "Z") + kLimit);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto saved = Saved({"g_result", "g_money"});
    EXPECT_EQ(saved.at("g_result"), 1);
    EXPECT_EQ(saved.at("g_money"), 90);
    // After the menu: fifteen presents to black, then fifteen that end on the cleared screen.
    const Lines lines = r.TraceLines();
    const int menu = Find(lines, "window select");
    ASSERT_GE(menu, 0);
    const auto hash = [](const std::string& line) { return line.substr(line.rfind(' ') + 1); };
    std::vector<std::string> after;
    for (size_t i = size_t(menu); i < lines.size(); ++i)
        if (lines[i].rfind("present ", 0) == 0) after.push_back(hash(lines[i]));
    const auto black = std::find(after.begin(), after.end(), apptest::FlatHash(0));
    ASSERT_NE(black, after.end());
    ASSERT_GE(after.end() - black, 16);
    EXPECT_EQ(black[15], apptest::FlatHash(0x203040));
}

// ---- A failed save in process ---------------------------------------------------------------

class InnSaveRows : public apptest::ProjectRowTest {
public:
    std::vector<std::string> trace_;

    void SetUp() override {
        ProjectRowTest::SetUp();
        project_["scenario"]["saveSlotCount"] = 4;
        LoadProject();
        host_.SetLimits(host_.PresentCount() + 5000, host_.PumpCount() + 50000, 1e12);
        host_.SetLimitHandler(
            [](const std::string& which) { throw std::runtime_error("limit " + which); });
        SetTraceSink([this](const std::string& line) {
            trace_.push_back(line);
            host_.NoteTraceLine(line);
        });
        g_saveSlotCursor = g_innMenuCursor = 0;
    }
    void TearDown() override {
        if (HasFailure()) {
            for (const std::string& line : trace_) std::printf("%s\n", line.c_str());
        }
        SetTraceSink(nullptr);
        AtomicWriter::FailNext(AtomicWriter::Step::None);
        g_script = nullptr;
        ProjectRowTest::TearDown();
    }
    int Count(const std::string& prefix) const {
        return int(std::count_if(trace_.begin(), trace_.end(), [&](const std::string& line) {
            return line.rfind(prefix, 0) == 0;
        }));
    }
};

TEST_F(InnSaveRows, AFailedRenameIsNeverReportedAsDoneAndKeepsTheOldSlot) {
    RunMain(
        "p = CreateChara(1, 1); RegisterChara(1, p); SetCurrentChara(p);"
        "PutChara(p, 1, 1, -1, 0);");
    g_script = module;  // the slot holds the scripts' localsave variables
    ASSERT_TRUE(SaveSlotFile(0));
    const std::string old = apptest::ReadFile(game_ / "Local0000.ks");
    g_currentChara->level = 2;
    AtomicWriter::FailNext(AtomicWriter::Step::Rename, "Local0000.ks");
    std::string error;
    // The menu, the save, slot 0 and its question, the box; the list again: cancelled, and the
    // inn left.
    ASSERT_TRUE(host_.LoadSchedule(
        "on \"window select\" up Z\n+2 tap DOWN\n+3 tap Z\n" + Answer("select", "Z") +
            Answer("select", "Z") + "answer ok\n" + Answer("select", "X") + Answer("select", "X"),
        error))
        << error;
    Rebuild(std::string(kRowGlobals) +
            "void main() { r = ExecuteInn(\"\", \".wav\", 10, 1, 0); }\n");
    g_script = module;
    Run("main");
    EXPECT_EQ(GlobalInt("r"), 1);
    ASSERT_FALSE(host_.BoxLines().empty());
    EXPECT_NE(host_.BoxLines().back().find(R"(\"Local0000.ks\"\nファイルを開けません。)"),
              std::string::npos)
        << host_.BoxLines().back();
    for (const std::string& line : trace_)
        EXPECT_EQ(line.find("完了しました。"), std::string::npos);
    // The slot list twice: before the save and after the box.
    EXPECT_EQ(Count("option #FFFFFF \"< 0>: \""), 2);
    EXPECT_EQ(apptest::ReadFile(game_ / "Local0000.ks"), old);
    EXPECT_FALSE(apptest::fs::exists(game_ / ".Local0000.ks.kestu-write"));
    EXPECT_EQ(g_innMenuCursor, 1);
}

}  // namespace
